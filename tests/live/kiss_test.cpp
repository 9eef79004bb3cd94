/*
 * Feeds raw byte strings to a KissDeframer and compares the frames and drops it reports, in order,
 * with the expected list. A table of framing cases is run whole, byte by byte and in every split
 * in two, because the result must not depend on how reads cut the stream. The other tests cover
 * the length limit and Reset, which separates one connection's bytes from the next.
 */
#include "live/kiss.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vesk {
namespace {

using namespace std::string_literals;

// Records what the deframer hands over as text: "0:data" for a frame on port 0, "!reason" for
// a drop.
class Events : public KissSink {
 public:
  void DataFrame(int port, std::string_view data) override {
    // Copies the bytes, so the record does not depend on how long the view stays valid. Frames and
    // drops share one vector, which keeps their relative order.
    seen.push_back(std::to_string(port) + ":" + std::string(data));
  }
  void Dropped(KissDrop why) override { seen.push_back("!" + std::string(KissDropText(why))); }
  std::vector<std::string> seen;
};

// These go through KissDropText, so the tests do not repeat its wording. They have to stand above
// kFramingCases, which copies them while the globals are initialized in order of definition.
const std::string kNotData = "!" + std::string(KissDropText(KissDrop::kNotData));
const std::string kTooLong = "!" + std::string(KissDropText(KissDrop::kTooLong));
const std::string kBadEscape = "!" + std::string(KissDropText(KissDrop::kBadEscape));
const std::string kBefore = "!" + std::string(KissDropText(KissDrop::kBeforeFirstFend));
const std::string kCutOff = "!" + std::string(KissDropText(KissDrop::kCutOff));

struct FramingCase {
  const char* name;
  // A std::string built with the `s` suffix, because the command byte 0x00 would end a plain C
  // string.
  std::string bytes;
  std::vector<std::string> expected;
};

// Some literals are broken after \x00 because a hex escape takes every hex digit that follows:
// "\x00abc" would be one escape. "\x00ok" needs no break. The high half of the command byte is the
// port, so 0x10 is port 1 and 0xF0 port 15; a low half other than 0 is not data.
const std::vector<FramingCase> kFramingCases = {
    {"one frame",
     "\xC0\x00"
     "abc\xC0"s,
     {"0:abc"}},
    {"several frames, FEND FEND between them",
     "\xC0\x00"
     "a\xC0\xC0\x00"
     "b\xC0\xC0\x00"
     "c\xC0"s,
     {"0:a", "0:b", "0:c"}},
    {"one FEND between two frames",
     "\xC0\x00"
     "a\xC0\x00"
     "b\xC0"s,
     {"0:a", "0:b"}},
    {"escapes", "\xC0\x00\xDB\xDC\xDB\xDD\xDC\xDD\xC0"s, {"0:\xC0\xDB\xDC\xDD"s}},
    {"port 1 and port 15",
     "\xC0\x10"
     "a\xC0\xC0\xF0"
     "b\xC0"s,
     {"1:a", "15:b"}},
    {"a data frame with nothing after the command", "\xC0\x00\xC0"s, {"0:"}},
    {"empty frames are no frames", "\xC0\xC0\xC0\xC0"s, {}},
    {"other commands",
     "\xC0\x01\x32\xC0\xC0\x06x\xC0\xC0\xFF\xC0\xC0\x00ok\xC0"s,
     {kNotData, kNotData, kNotData, "0:ok"}},
    {"bytes before the first FEND", "tail\xC0\x00ok\xC0"s, {kBefore, "0:ok"}},
    {"bad escape drops that frame only", "\xC0\x00\xDBxy\xC0\xC0\x00ok\xC0"s, {kBadEscape, "0:ok"}},
    {"FESC at the end of a frame",
     "\xC0\x00"
     "a\xDB\xC0\x00ok\xC0"s,
     {kBadEscape, "0:ok"}},
    {"FESC FESC is a bad escape", "\xC0\x00\xDB\xDB\xDC\xC0"s, {kBadEscape}},
    {"no end yet",
     "\xC0\x00"
     "abc"s,
     {}},
};

TEST(KissDeframer, FramingTable) {
  for (const FramingCase& c : kFramingCases) {
    SCOPED_TRACE(c.name);
    KissDeframer whole;
    Events once;
    whole.Feed(c.bytes, once);
    EXPECT_EQ(once.seen, c.expected);
    // The same bytes one at a time, and in every split in two, give the same frames.
    KissDeframer bytewise;
    Events single;
    // The view points at the loop variable and is good for this call only, so the deframer has to
    // copy what it keeps.
    for (const char b : c.bytes) bytewise.Feed(std::string_view(&b, 1), single);
    EXPECT_EQ(single.seen, c.expected);
    // Both ends are included, so an empty Feed comes first once and last once. The six bytes of
    // "one frame" give seven splits.
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      KissDeframer split;
      Events two;
      split.Feed(std::string_view(c.bytes).substr(0, cut), two);
      split.Feed(std::string_view(c.bytes).substr(cut), two);
      EXPECT_EQ(two.seen, c.expected) << "cut at " << cut;
    }
  }
}

TEST(KissDeframer, FrameLengthLimitCountsUnescapedBytesWithCommand) {
  // With the command byte this is exactly kMaxKissFrame bytes. Each one is a FEND, so it takes
  // twice the room on the wire; a limit on escaped bytes would reject it.
  const std::string longest(kMaxKissFrame - 1, '\xC0');
  std::string escaped;
  for (std::size_t i = 0; i < longest.size(); ++i) escaped += "\xDB\xDC";
  KissDeframer deframer;
  Events events;
  deframer.Feed("\xC0\x00"s + escaped + "\xC0", events);
  // One byte over: kMaxKissFrame data bytes and the command. The short frame after it must still
  // come through.
  deframer.Feed("\xC0\x00"s + std::string(kMaxKissFrame, 'x') + "\xC0", events);
  EXPECT_LE(deframer.Held(), kMaxKissFrame);
  deframer.Feed("\xC0\x00ok\xC0"s, events);
  ASSERT_EQ(events.seen.size(), 3u);
  EXPECT_EQ(events.seen[0], "0:" + longest);
  EXPECT_EQ(events.seen[1], kTooLong);
  EXPECT_EQ(events.seen[2], "0:ok");
}

TEST(KissDeframer, NeverHoldsMoreThanTheLimit) {
  KissDeframer deframer;
  Events events;
  deframer.Feed("\xC0\x00"s, events);
  // 100,000 bytes with no FEND must not make the buffer grow past the limit, and they give one
  // drop, not one for each Feed.
  for (int i = 0; i < 100; ++i) deframer.Feed(std::string(1000, 'x'), events);
  EXPECT_LE(deframer.Held(), kMaxKissFrame);
  deframer.Feed("\xC0"s, events);
  EXPECT_EQ(events.seen, std::vector<std::string>{kTooLong});
}

TEST(KissDeframer, ResetDropsThePartialFrameAndWaitsForAFend) {
  struct ResetCase {
    const char* name;
    std::string before;
    std::vector<std::string> atReset;
  };
  // `atReset` is all that was reported up to the return of Reset. A finished frame leaves nothing
  // to cut off, so its closing FEND must not count as the start of a partial one.
  const ResetCase cases[] = {
      {"partial frame",
       "\xC0\x00"
       "ab"s,
       {kCutOff}},
      {"after a frame's end",
       "\xC0\x00"
       "ab\xC0"s,
       {"0:ab"}},
      {"nothing yet", "", {}},
      {"only bytes before a FEND", "junk", {kBefore}},
  };
  for (const ResetCase& c : cases) {
    SCOPED_TRACE(c.name);
    KissDeframer deframer;
    Events events;
    deframer.Feed(c.before, events);
    deframer.Reset(events);
    EXPECT_EQ(events.seen, c.atReset);
    // Leaves only what comes after Reset for the second comparison. "cd" must be dropped in each
    // case, even where a FEND was seen before: Reset forgets it.
    events.seen.clear();
    // The new connection starts in the middle of a frame.
    deframer.Feed(
        "cd\xC0\x00"
        "ef\xC0"s,
        events);
    EXPECT_EQ(events.seen, (std::vector<std::string>{kBefore, "0:ef"}));
  }
}

}  // namespace
}  // namespace vesk
