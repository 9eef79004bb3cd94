#pragma once

#include <string.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/line_decoder.h"

namespace vesk {

// The first "VESK" in [p, end), or `end`. memchr on its first letter is much faster here than
// the C library's memmem.
inline const char* FindTag(const char* p, const char* end) {
  while (end - p >= 4) {
    const void* v = std::memchr(p, 'V', static_cast<std::size_t>(end - p - 3));
    if (v == nullptr) break;
    p = static_cast<const char*>(v);
    if (p[1] == 'E' && p[2] == 'S' && p[3] == 'K') return p;
    ++p;
  }
  return end;
}

// The number of CRs in [p, end), counted without a call per line.
[[nodiscard]] std::size_t CountCr(const char* p, const char* end);

// Cuts the log's bytes into lines. The first line end of the log decides how it reads: after a
// CR first, CR LF or CR alone ends a line and a lone LF is text; after an LF first, an LF ends
// a line too (CR LF still counts once). The end marks are not part of the line.
class LineSplitter {
 public:
  // Calls `emit(line)` for every tagged line (IsTagged) completed by `bytes`; the others are
  // only counted, since most lines of a log are not tagged and play no part in anything.
  template <typename Emit>
  void Feed(std::string_view bytes, Emit&& emit) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    if (afterCr_ && p < end) {
      // The LF of a CR LF that the previous read cut apart.
      if (*p == '\n') ++p;
      afterCr_ = false;
    }
    p = FeedLineByLine(p, end, emit);
    if (p != nullptr) FeedCrLines(p, end, emit);
  }

  // The last line, which needs no end mark.
  template <typename Emit>
  void Finish(Emit&& emit) {
    if (hasPending_) Complete({}, false, emit);
  }
  // Whether a line without its end mark is held.
  [[nodiscard]] bool HoldsLine() const { return hasPending_; }
  // Drops an incomplete last line.
  void DropPending() {
    pending_.clear();
    hasPending_ = false;
  }

  // The lines completed so far, tagged or not: inside `emit`, the number of its line.
  [[nodiscard]] std::uint64_t Lines() const {
    CountPassedLines();
    return lines_;
  }

 private:
  enum class Mode { kUnknown, kCr, kLf };

  // Takes the lines of [p, end) one by one for as long as the log's line ends are not yet
  // known, are LF, or a line begun in an earlier chunk is still open. Returns where the CR
  // lines begin for FeedCrLines, or nullptr when the chunk is used up.
  template <typename Emit>
  const char* FeedLineByLine(const char* p, const char* const end, Emit& emit) {
    // The next CR and LF at or after `p`, each searched once per chunk with memchr, so that
    // a log that never holds one of them is not scanned again for every line.
    const char* nextCr = nullptr;
    const char* nextLf = mode_ == Mode::kCr ? end : nullptr;
    auto next = [&](const char*& cached, char c) {
      if (cached == nullptr || (cached < p && cached != end)) {
        const void* found = std::memchr(p, c, static_cast<std::size_t>(end - p));
        cached = found ? static_cast<const char*>(found) : end;
      }
      return cached;
    };
    const char* nextTag = nullptr;
    auto nextTagged = [&] {
      if (nextTag == nullptr || (nextTag < p && nextTag != end)) {
        nextTag = FindTag(p, end);
      }
      return nextTag;
    };
    while (p < end) {
      if (mode_ == Mode::kCr && !hasPending_) return p;
      const char* const lineEnd = std::min(next(nextCr, '\r'), next(nextLf, '\n'));
      if (lineEnd == end) {
        pending_.append(p, end);
        hasPending_ = true;
        return nullptr;
      }
      if (mode_ == Mode::kUnknown) {
        mode_ = *lineEnd == '\r' ? Mode::kCr : Mode::kLf;
        if (mode_ == Mode::kCr) nextLf = end;  // a lone LF is part of the line's text
      }
      // "VESK" holds no line end, so a match that starts inside the line lies inside it.
      Complete(std::string_view(p, static_cast<std::size_t>(lineEnd - p)), nextTagged() < lineEnd,
               emit);
      p = AfterLineEnd(lineEnd, end);
    }
    return nullptr;
  }

  // The lines of [p, end) in a log whose lines end at a CR, no line open. Every CR ends one
  // line there (CR LF counts once, at its CR), so the lines between two tagged ones are only
  // counted, and the bytes are searched for the tag, not cut at every line: the tagged line is
  // the one around the tag, from just after the last CR before it to the first CR after it.
  // The lines passed over are counted when their count is asked for (Lines) and at the end of
  // the chunk, in long spans rather than in each gap between two tagged lines: the CRs of
  // [passed_, passedEnd_) are lines not yet in lines_.
  template <typename Emit>
  void FeedCrLines(const char* p, const char* const end, Emit& emit) {
    passed_ = passedEnd_ = p;
    while (p < end) {
      const char* const tag = FindTag(p, end);
      const char* lineStart = p;
      if (const void* cr = ::memrchr(p, '\r', static_cast<std::size_t>(tag - p))) {
        lineStart = AfterLineEnd(static_cast<const char*>(cr), end);
      }
      passedEnd_ = lineStart;
      if (tag == end) {
        // No tag in the rest of the chunk: keep its last, unfinished line for the next one.
        if (lineStart < end) {
          pending_.assign(lineStart, end);
          hasPending_ = true;
        }
        break;
      }
      const void* cr = std::memchr(tag, '\r', static_cast<std::size_t>(end - tag));
      if (cr == nullptr) {
        pending_.assign(lineStart, end);
        hasPending_ = true;
        break;
      }
      const char* const lineEnd = static_cast<const char*>(cr);
      // The tagged line is counted for its number while it is handled; afterwards its CR is
      // left to the span passed over, which holds no other CR from its start on.
      ++lines_;
      emit(std::string_view(lineStart, static_cast<std::size_t>(lineEnd - lineStart)));
      --lines_;
      p = AfterLineEnd(lineEnd, end);
      passedEnd_ = p;
    }
    CountPassedLines();
  }

  void CountPassedLines() const {
    if (passed_ == passedEnd_) return;
    lines_ += CountCr(passed_, passedEnd_);
    passed_ = passedEnd_;
  }

  // Where the next line starts after the line end at `lineEnd`: past the LF of a CR LF, or, for
  // a CR that ends the chunk, at the end, the LF being looked for in the next chunk.
  const char* AfterLineEnd(const char* lineEnd, const char* const end) {
    const char* p = lineEnd + 1;
    if (*lineEnd == '\r') {
      if (p == end) {
        afterCr_ = true;
      } else if (*p == '\n') {
        ++p;
      }
    }
    return p;
  }

  // A line that began in an earlier chunk is searched for the tag whole.
  template <typename Emit>
  void Complete(std::string_view tail, bool tailTagged, Emit& emit) {
    ++lines_;
    if (hasPending_) {
      pending_.append(tail);
      if (IsTagged(pending_)) emit(std::string_view(pending_));
      pending_.clear();
      hasPending_ = false;
    } else if (tailTagged) {
      emit(tail);
    }
  }

  Mode mode_ = Mode::kUnknown;
  bool afterCr_ = false;
  bool hasPending_ = false;
  std::string pending_;
  mutable std::uint64_t lines_ = 0;
  // Within FeedCrLines, bytes passed over whose lines are not counted yet.
  mutable const char* passed_ = nullptr;
  const char* passedEnd_ = nullptr;
};

}  // namespace vesk
