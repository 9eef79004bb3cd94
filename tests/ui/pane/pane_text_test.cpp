// The log pane's text store as bytes: line ends, splices at a place and at the end with their
// colours, and positions to places; and the arrays it grows in place.
#include "ui/pane/pane_text.h"

#include <gtest/gtest.h>

#include <new>
#include <random>
#include <string>
#include <vector>

namespace vesk::ui {
namespace {

constexpr std::uint32_t kB = 0xFF0000;  // blue
constexpr std::uint32_t kR = 0x0000FF;  // red
constexpr std::uint32_t kG = 0x00FF00;  // green

// One letter per character, for the colour of each: 'b', 'r', 'g'; line ends too.
std::string ColourLetters(const PaneText& text) {
  std::string letters;
  for (std::size_t i = 0; i < text.Size(); ++i) {
    const std::uint32_t colour = text.ColourAt(text.PlaceOf(i));
    letters += colour == kB ? 'b' : colour == kR ? 'r' : colour == kG ? 'g' : '?';
  }
  return letters;
}

std::string All(const PaneText& text) { return text.BytesBetween({0, 0}, text.EndPlace()); }

struct Piece {
  const char* bytes;
  std::uint32_t colour;
};

TEST(PaneTextTest, LineEndsSplitLines) {
  struct Case {
    std::vector<const char*> pieces;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{}, {""}},
      {{"abc"}, {"abc"}},
      {{"a\nb"}, {"a", "b"}},
      {{"a\r\nb"}, {"a", "b"}},
      {{"a\rb"}, {"a", "b"}},
      {{"\n"}, {"", ""}},
      {{"x\n\n"}, {"x", "", ""}},
      {{"a\n\r"}, {"a", "", ""}},
      // A CR LF that arrives in two pieces ends two lines.
      {{"a\r", "\nb"}, {"a", "", "b"}},
      {{"ab", "c\n", "d"}, {"abc", "d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines.size());
    PaneText text;
    for (const char* piece : c.pieces) text.Append(piece, kB);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < text.LineCount(); ++i) lines.emplace_back(text.LineText(i));
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(text.Size(), All(text).size());
  }
}

TEST(PaneTextTest, PositionsCountOneForEachLineEnd) {
  PaneText text;
  text.Append("ab\n\ncde", kB);
  struct Case {
    std::size_t position;
    TextPlace place;
  };
  const Case cases[] = {
      {0, {0, 0}},  {2, {0, 2}}, {3, {1, 0}},
      {4, {2, 0}},  {7, {2, 3}}, {8, {2, 3}},  // past the end: the end
      {99, {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(text.PlaceOf(c.position), c.place);
    if (c.position <= text.Size()) {
      EXPECT_EQ(text.PositionOf(c.place), c.position);
    }
  }
  EXPECT_EQ(text.EndPlace(), (TextPlace{2, 3}));
  EXPECT_EQ(text.BytesBetween({0, 1}, {2, 2}), "b\n\ncd");
  EXPECT_EQ(text.BytesBetween({2, 1}, {2, 1}), "");
}

// A splice puts its pieces in at its place: only they take their colours, what stood after the
// place keeps its own, and EndSplice names the place right after them.
TEST(PaneTextTest, SpliceInsertsAtItsPlaceAndKeepsOldColours) {
  struct Case {
    const char* name;
    std::vector<Piece> before;
    std::size_t at;  // a position
    std::vector<Piece> pieces;
    std::string text;
    std::string colours;
    std::size_t after;  // the position EndSplice returns
  };
  const Case cases[] = {
      {"into empty", {}, 0, {{"ab\n", kR}}, "ab\n", "rrr", 3},
      {"mid-line", {{"abcdef", kB}}, 3, {{"XY", kR}}, "abcXYdef", "bbbrrbbb", 5},
      {"at the start", {{"abc", kB}}, 0, {{"X\n", kR}}, "X\nabc", "rrbbb", 2},
      {"at the end", {{"abc", kB}}, 3, {{"\nX", kR}}, "abc\nX", "bbbbr", 5},
      {"lines into a line",
       {{"abc\ndef", kB}},
       5,
       {{"1\n2", kR}, {"3\n", kG}},
       "abc\nd1\n23\nef",
       "bbbbbrrrggbb",
       10},
      {"a colour change after the place",
       {{"ab", kB}, {"cd", kR}},
       1,
       {{"X", kG}},
       "aXbcd",
       "bgbrr",
       2},
      {"right at a colour change", {{"ab", kB}, {"cd", kR}}, 2, {{"X", kG}}, "abXcd", "bbgrr", 3},
      {"nothing", {{"ab\ncd", kB}}, 4, {}, "ab\ncd", "bbbbb", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PaneText text;
    for (const Piece& piece : c.before) text.Append(piece.bytes, piece.colour);
    text.BeginSplice(text.PlaceOf(c.at));
    EXPECT_TRUE(text.InSplice());
    for (const Piece& piece : c.pieces) text.Append(piece.bytes, piece.colour);
    const TextPlace after = text.EndSplice();
    EXPECT_FALSE(text.InSplice());
    EXPECT_EQ(All(text), c.text);
    EXPECT_EQ(ColourLetters(text), c.colours);
    EXPECT_EQ(text.PositionOf(after), c.after);
  }
}

// An echo's line in one call is the two appends it stands for, in a splice or outside one:
// the same lines, colours and runs, whatever line ends the piece holds itself.
TEST(PaneTextTest, AppendLineIsTheBytesAndALineEnd) {
  const char* const pieces[] = {"abc", "", "a\nb", "a\r", "a\r\n", "\rb", "x\n\n"};
  for (const bool spliced : {true, false}) {
    for (const char* piece : pieces) {
      SCOPED_TRACE(std::string(piece) + (spliced ? " in a splice" : ""));
      PaneText lines;
      PaneText appends;
      for (PaneText* text : {&lines, &appends}) {
        text->Append("12\n34", kR);
        if (spliced) text->BeginSplice({1, 1});
      }
      lines.AppendLine(piece, kB);
      lines.AppendLine("y", kG);
      for (const auto& [bytes, colour] : {Piece{piece, kB}, Piece{"y", kG}}) {
        appends.Append(bytes, colour);
        appends.Append("\n", colour);
      }
      if (spliced) {
        EXPECT_EQ(lines.EndSplice(), appends.EndSplice());
      }
      EXPECT_EQ(All(lines), All(appends));
      EXPECT_EQ(lines.LineCount(), appends.LineCount());
      EXPECT_EQ(ColourLetters(lines), ColourLetters(appends));
      ASSERT_EQ(lines.Colours().size(), appends.Colours().size());
      for (std::size_t i = 0; i < lines.Colours().size(); ++i) {
        EXPECT_EQ(lines.Colours()[i].begin, appends.Colours()[i].begin);
        EXPECT_EQ(lines.Colours()[i].colour, appends.Colours()[i].colour);
      }
    }
  }
}

// Neighbours of one colour share one run, however the bytes came: the drawing walks the runs.
TEST(PaneTextTest, ColourRunsChangeOnlyWhereTheColourDoes) {
  PaneText text;
  text.Append("ab\n", kB);
  text.Append("cd", kB);
  text.BeginSplice(text.PlaceOf(1));
  text.Append("X", kB);
  text.EndSplice();
  ASSERT_EQ(text.Colours().size(), 1u);
  text.BeginSplice(text.PlaceOf(2));
  text.Append("Y", kR);
  text.EndSplice();
  ASSERT_EQ(All(text), "aXYb\ncd");
  ASSERT_EQ(text.Colours().size(), 3u);
  EXPECT_EQ(text.Colours()[1].begin, 2u);
  EXPECT_EQ(text.Colours()[2].begin, 3u);
  EXPECT_EQ(text.Colours()[2].colour, kB);
}

// Splices at random places, of random pieces with and without line ends, against a plain
// string: the text and each character's colour agree.
TEST(PaneTextTest, SplicesMatchAPlainModel) {
  std::mt19937 random(11);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  const std::uint32_t palette[] = {kB, kR, kG};
  PaneText text;
  std::string model;
  std::string colours;
  for (int splice = 0; splice < 200; ++splice) {
    std::size_t at = pick(model.size() + 1);
    text.BeginSplice(text.PlaceOf(at));
    for (std::size_t piece = pick(4); piece > 0; --piece) {
      std::string bytes;
      for (std::size_t n = pick(12); n > 0; --n) {
        const std::size_t kind = pick(8);
        bytes += kind == 0 ? '\n' : kind == 1 ? '\r' : static_cast<char>('a' + pick(26));
      }
      const std::size_t colour = pick(3);
      text.Append(bytes, palette[colour]);
      std::string chars;
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        chars += bytes[i] == '\r' ? '\n' : bytes[i];
      }
      model.insert(at, chars);
      colours.insert(at, chars.size(), "brg"[colour]);
      at += chars.size();
    }
    EXPECT_EQ(text.PositionOf(text.EndSplice()), at);
  }
  ASSERT_EQ(All(text), model);
  const std::string letters = ColourLetters(text);
  for (std::size_t i = 0; i < model.size(); ++i) {
    // A line end has the colour of the byte before it, which the model does not know.
    if (model[i] != '\n') {
      EXPECT_EQ(letters[i], colours[i]) << "at " << i;
    }
  }
}

}  // namespace
}  // namespace vesk::ui

namespace vesk::ui {
namespace {

// The pane's arrays grow in place: what they hold stays where it is (a view of the text taken
// early still reads it after megabytes more), through shrinking and growing again.
TEST(ReservedArrayTest, GrowsWithoutMovingWhatItHolds) {
  ReservedArray<char> bytes;
  bytes.append("VESK", 4);
  const char* const start = bytes.data();
  std::string expected = "VESK";
  const std::string line(1000, 'x');
  for (int i = 0; i < 10000; ++i) {
    bytes.append(line.data(), line.size());
    expected += line;
    if (i % 1000 == 999) {  // a splice's cut and rejoin
      bytes.resize(bytes.size() - 10);
      expected.resize(expected.size() - 10);
    }
  }
  EXPECT_EQ(bytes.data(), start);
  EXPECT_EQ(View(bytes), expected);

  ReservedArray<std::size_t> starts{0, 7};
  starts.resize(1);
  starts.resize(3);
  starts.push_back(9);
  EXPECT_EQ(std::vector<std::size_t>(starts.begin(), starts.end()),
            (std::vector<std::size_t>{0, 0, 0, 9}));
}

// Memory beyond the reservation is refused as an allocation is, not written out of bounds.
TEST(ReservedArrayTest, CommitBeyondTheReservationThrows) {
  ReservedSpace space(std::size_t{4} << 20);
  ASSERT_GE(space.Reserved(), std::size_t{4} << 20);
  space.Commit(100);
  space.Data()[99] = std::byte{1};
  EXPECT_THROW(space.Commit(space.Reserved() + 1), std::bad_alloc);
}

}  // namespace
}  // namespace vesk::ui
