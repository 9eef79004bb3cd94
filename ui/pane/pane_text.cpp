/*
 * Keeps the bytes, the table of line starts and the colour changes in step by editing all three
 * through a splice. BeginSplice cuts them at one place and saves the rest with offsets counted
 * from the cut; appends then only extend the arrays, and EndSplice moves the rest to the new end.
 * The line table closes with the text's size, which LineLength needs for the last line; a splice
 * takes that entry away, so lookups by line have to wait for EndSplice.
 */
#include "ui/pane/pane_text.h"

#include <algorithm>
#include <cstring>

namespace vesk::ui {

TextPlace PaneText::EndPlace() const {
  const std::size_t last = LineCount() - 1;
  return {last, LineLength(last)};
}

TextPlace PaneText::PlaceOf(std::size_t position) const {
  // Line i starts at position lineStart_[i] + i: the last line starting at or before it.
  std::size_t low = 0;
  std::size_t high = LineCount() - 1;
  while (low < high) {
    // Rounding up keeps middle above low, so that setting low to it makes progress; rounding down
    // would loop forever once high is low + 1.
    const std::size_t middle = low + (high - low + 1) / 2;
    if (lineStart_[middle] + middle <= position) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return {low, std::min(position - (lineStart_[low] + low), LineLength(low))};
}

std::string PaneText::BytesBetween(TextPlace from, TextPlace to) const {
  std::string bytes;
  bytes.reserve(PositionOf(to) - PositionOf(from));
  for (std::size_t line = from.line; line <= to.line; ++line) {
    const std::string_view text = LineText(line);
    const std::size_t begin = line == from.line ? from.column : 0;
    const std::size_t end = line == to.line ? to.column : text.size();
    bytes.append(text.substr(begin, end - begin));
    if (line != to.line) bytes += '\n';
  }
  return bytes;
}

std::size_t PaneText::ColourRunOf(std::size_t offset) const {
  const auto after =
      std::upper_bound(colours_.begin(), colours_.end(), offset,
                       [](std::size_t at, const ColourRun& run) { return at < run.begin; });
  return after == colours_.begin() ? 0 : static_cast<std::size_t>(after - colours_.begin()) - 1;
}

std::uint32_t PaneText::ColourAt(TextPlace place) const {
  if (colours_.empty()) return 0;
  std::size_t offset = lineStart_[place.line] + place.column;
  // Lines touch in the store, so the offset of a line's end is already the next line's first byte,
  // or past the text on the last line.
  if (place.column > 0 && place.column == LineLength(place.line)) --offset;  // a line end
  return colours_[ColourRunOf(offset)].colour;
}

void PaneText::BeginSplice(TextPlace at) {
  if (inSplice_) return;
  const std::size_t lines = LineCount();
  const std::size_t offset = lineStart_[at.line] + at.column;
  tailText_.assign(View(text_).substr(offset));
  text_.resize(offset);
  tailStarts_.clear();
  // The closing entry is left out, as EndSplice makes it anew from the final size.
  for (std::size_t i = at.line + 1; i < lines; ++i) tailStarts_.push_back(lineStart_[i] - offset);
  lineStart_.resize(at.line + 1);

  // The tail starts with the colour in force at its first byte, then keeps its own changes.
  tailColours_.clear();
  const auto first =
      std::lower_bound(colours_.begin(), colours_.end(), offset,
                       [](const ColourRun& run, std::size_t place) { return run.begin < place; });
  if (!tailText_.empty()) {
    // With runs at 0 and 10 and a cut at 4, the tail gets runs at 0 and 6, the first in the colour
    // of the run at 0.
    if (first == colours_.end() || first->begin > offset) {
      tailColours_.push_back({0, colours_[ColourRunOf(offset)].colour});
    }
    for (auto run = first; run != colours_.end(); ++run) {
      tailColours_.push_back({run->begin - offset, run->colour});
    }
  }
  colours_.erase(first, colours_.end());
  inSplice_ = true;
}

void PaneText::Append(std::string_view bytes, std::uint32_t colour) {
  if (!inSplice_) {
    BeginSplice(EndPlace());
    Append(bytes, colour);
    EndSplice();
    return;
  }
  if (std::memchr(bytes.data(), '\n', bytes.size()) == nullptr &&
      std::memchr(bytes.data(), '\r', bytes.size()) == nullptr) {
    AppendBytes(bytes, colour);  // the usual piece: a line without its end
    return;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\n' && bytes[i] != '\r') continue;
    AppendBytes(bytes.substr(start, i - start), colour);
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    start = i + 1;
    lineStart_.push_back(text_.size());
  }
  AppendBytes(bytes.substr(start), colour);
}

void PaneText::AppendLine(std::string_view bytes, std::uint32_t colour) {
  // The usual piece, one echo, holds no line end of its own: its bytes and one line end go in
  // directly, as the two appends would put them.
  if (inSplice_ && std::memchr(bytes.data(), '\n', bytes.size()) == nullptr &&
      std::memchr(bytes.data(), '\r', bytes.size()) == nullptr) {
    AppendBytes(bytes, colour);
    lineStart_.push_back(text_.size());
    return;
  }
  Append(bytes, colour);
  Append("\n", colour);
}

void PaneText::AppendBytes(std::string_view bytes, std::uint32_t colour) {
  if (bytes.empty()) return;
  // A run begins only where the colour changes and a byte follows, which keeps the run starts
  // strictly increasing for the binary searches.
  if (colours_.empty() || colours_.back().colour != colour) {
    colours_.push_back({text_.size(), colour});
  }
  text_.append(bytes.data(), bytes.size());
}

TextPlace PaneText::EndSplice() {
  if (!inSplice_) return EndPlace();
  inSplice_ = false;
  const std::size_t insertedEnd = text_.size();
  const std::size_t lastLine = lineStart_.size() - 1;  // the line the inserted bytes end on
  text_.append(tailText_.data(), tailText_.size());
  // Splicing X and a line end in at column 2 of abcd, with e on the next line, leaves starts 0 and
  // 3; the saved start 2 becomes 5, and the lines are abX, cd and e.
  for (const std::size_t start : tailStarts_) lineStart_.push_back(insertedEnd + start);
  lineStart_.push_back(text_.size());
  for (const ColourRun& run : tailColours_) {
    // A tail that goes on in the colour just before it needs no new run.
    if (colours_.empty() || colours_.back().colour != run.colour) {
      colours_.push_back({insertedEnd + run.begin, run.colour});
    }
  }
  // The set-aside copies go: after a long run they may be large.
  std::string().swap(tailText_);
  std::vector<std::size_t>().swap(tailStarts_);
  std::vector<ColourRun>().swap(tailColours_);
  return {lastLine, insertedEnd - lineStart_[lastLine]};
}

}  // namespace vesk::ui
