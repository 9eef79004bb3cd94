#pragma once

#include <algorithm>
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

// Cuts the log's bytes into lines. The first line end of the log decides how it reads: after a
// CR first, CR LF or CR alone ends a line and a lone LF is text; after an LF first, an LF ends
// a line too (CR LF still counts once). The end marks are not part of the line.
class LineSplitter {
 public:
  // Calls `emit(line, tagged)` for every line completed by `bytes`; `tagged` is IsTagged(line),
  // found with one search over the whole chunk rather than one per line, since most lines of
  // a log are not tagged.
  template <typename Emit>
  void Feed(std::string_view bytes, Emit&& emit) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    if (afterCr_ && p < end) {
      // The LF of a CR LF that the previous read cut apart.
      if (*p == '\n') ++p;
      afterCr_ = false;
    }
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
      const char* const lineEnd = std::min(next(nextCr, '\r'), next(nextLf, '\n'));
      if (lineEnd == end) {
        pending_.append(p, end);
        hasPending_ = true;
        return;
      }
      if (mode_ == Mode::kUnknown) {
        mode_ = *lineEnd == '\r' ? Mode::kCr : Mode::kLf;
        if (mode_ == Mode::kCr) nextLf = end;  // a lone LF is part of the line's text
      }
      // "VESK" holds no line end, so a match that starts inside the line lies inside it.
      Complete(std::string_view(p, static_cast<std::size_t>(lineEnd - p)), nextTagged() < lineEnd,
               emit);
      p = lineEnd + 1;
      if (*lineEnd == '\r') {
        if (p == end) {
          afterCr_ = true;
        } else if (*p == '\n') {
          ++p;
        }
      }
    }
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

 private:
  enum class Mode { kUnknown, kCr, kLf };

  // A line that began in an earlier chunk is searched for the tag whole.
  template <typename Emit>
  void Complete(std::string_view tail, bool tailTagged, Emit&& emit) {
    if (hasPending_) {
      pending_.append(tail);
      emit(std::string_view(pending_), IsTagged(pending_));
      pending_.clear();
      hasPending_ = false;
    } else {
      emit(tail, tailTagged);
    }
  }

  Mode mode_ = Mode::kUnknown;
  bool afterCr_ = false;
  bool hasPending_ = false;
  std::string pending_;
};

}  // namespace vesk
