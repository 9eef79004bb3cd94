#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/pane/reserved_array.h"

namespace vesk::ui {

// A place in the pane's text: a line, and a column counted in bytes of that line. Column
// LineLength(line) is the place of the line's end.
struct TextPlace {
  std::size_t line = 0;
  std::size_t column = 0;
  friend bool operator==(const TextPlace&, const TextPlace&) = default;
  friend auto operator<=>(const TextPlace&, const TextPlace&) = default;
};

// The log pane's text without the view: its bytes, the start of every line and the rare changes
// of colour. The lines' bytes lie back to back without their line ends, so the store costs
// little more memory than the text itself however many lines it holds, and it grows without
// copying what it holds.
//
// Positions count characters from the start of the text, one per byte and one per line end;
// they are what the pane's caret, selection and readers see.
//
// Text goes in by a splice: BeginSplice at a place sets aside what stands after it, Append adds
// the new bytes there, and EndSplice joins the set-aside part back on, keeping its colours. A
// long run of appends then costs one pass over the tail, not one per append. Between the two,
// only Append may be called: the line table is not whole until EndSplice.
class PaneText {
 public:
  // From byte `begin` of the text on, up to the next change, the text has `colour`.
  struct ColourRun {
    std::size_t begin;
    std::uint32_t colour;
  };

  // Lines: one more than line ends, so an empty text has one empty line.
  [[nodiscard]] std::size_t LineCount() const { return lineStart_.size() - 1; }
  // The bytes of `line` without its end (`line` < LineCount()).
  [[nodiscard]] std::size_t LineLength(std::size_t line) const {
    return lineStart_[line + 1] - lineStart_[line];
  }
  [[nodiscard]] std::string_view LineText(std::size_t line) const {
    return View(text_).substr(lineStart_[line], LineLength(line));
  }
  // The offset in Bytes() where `line` starts.
  [[nodiscard]] std::size_t LineStart(std::size_t line) const { return lineStart_[line]; }
  // Every line's bytes back to back, without line ends.
  [[nodiscard]] std::string_view Bytes() const { return View(text_); }
  [[nodiscard]] const std::vector<ColourRun>& Colours() const { return colours_; }

  // The end of the last line.
  [[nodiscard]] TextPlace EndPlace() const;
  // Characters in the text: its bytes and its line ends.
  [[nodiscard]] std::size_t Size() const { return text_.size() + LineCount() - 1; }

  // The position of `place` (a place within the text).
  [[nodiscard]] std::size_t PositionOf(TextPlace place) const {
    return lineStart_[place.line] + place.line + place.column;
  }
  // The place of `position`; a position past the end gives the end.
  [[nodiscard]] TextPlace PlaceOf(std::size_t position) const;

  // The characters from `from` to `to` (from <= to), each line end as one '\n'.
  [[nodiscard]] std::string BytesBetween(TextPlace from, TextPlace to) const;

  // The index in Colours() of the run that holds byte `offset` of Bytes() (Colours() must not
  // be empty).
  [[nodiscard]] std::size_t ColourRunOf(std::size_t offset) const;
  // The colour of the byte at `place`; at the end of a line that has bytes, of its last byte.
  // Colour 0 while there is no colour.
  [[nodiscard]] std::uint32_t ColourAt(TextPlace place) const;

  // Starts a splice at `at` (a place within the text): what stands after it is set aside until
  // EndSplice. Ignored during a splice.
  void BeginSplice(TextPlace at);
  // Appends `bytes` at the splice's place in `colour` (&H00BBGGRR). LF, CR LF and a lone CR each
  // end a line; a CR LF split over two calls ends two. Outside a splice, appends at the end.
  void Append(std::string_view bytes, std::uint32_t colour);
  // The same as Append(bytes, colour) and then Append("\n", colour): `bytes` and a line end.
  void AppendLine(std::string_view bytes, std::uint32_t colour);
  // Joins the set-aside text back on and returns the place right after the inserted bytes (the
  // start of the set-aside part). Outside a splice, returns the end.
  TextPlace EndSplice();
  [[nodiscard]] bool InSplice() const { return inSplice_; }

 private:
  // Appends bytes without line ends, in `colour`.
  void AppendBytes(std::string_view bytes, std::uint32_t colour);

  // Both grow without moving what they hold, however long the pane gets.
  ReservedArray<char> text_;
  // The start of each line, with the text's size at the end.
  ReservedArray<std::size_t> lineStart_{0, 0};
  std::vector<ColourRun> colours_;

  // A splice in progress: what stood after its place (the bytes, the starts of its lines and its
  // colour runs, counted from that place).
  bool inSplice_ = false;
  std::string tailText_;
  std::vector<std::size_t> tailStarts_;
  std::vector<ColourRun> tailColours_;
};

}  // namespace vesk::ui
