/*
 * Checks the text block that sums up a pass: its time lines, the frame counts with the loss, and a
 * line of minimum, mean and maximum per channel. Each test feeds frames in order into a tally, as
 * label, channel values, heard time and a damaged flag, then compares the rendered text with
 * literal bytes. Order matters, since gaps, repeats and restarts are found by comparing frame
 * numbers as they come. The expected bytes are in a single-byte code page, where \x97 is the dash
 * for an unknown figure and \xB0 the degree sign.
 */
#include "report/pass_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/channels.h"
#include "core/heard_time.h"

namespace vesk {
namespace {

struct Entry {
  const char* line;  // the start of the log line, which gives its time
  const char* label;
};

// Adds undamaged frames without channel values, for tests that look at times and counts alone. A
// line that starts with no time, such as "VESK", still counts as a frame heard.
PassTally TallyOf(const std::vector<Entry>& entries) {
  PassTally tally;
  for (const Entry& entry : entries) {
    tally.Add(entry.label, {}, LeadingHeardTime(entry.line), false);
  }
  return tally;
}

// Swaps each full stop, which is enough because the expected block has them only as decimal marks:
// its times carry no fractions.
std::string WithMark(std::string text, char mark) {
  for (char& c : text) {
    if (c == '.') c = mark;
  }
  return text;
}

// A ten-and-a-half-minute pass of 22 frames, a frame every 30 s: a repeat, a restart of the
// counter, a frame without a number and 6 frames missed in four gaps.
TEST(PassSummaryTest, ExampleBlockByteForByte) {
  // The gaps are 006, 011 to 013, 003 and 005, which makes 6 missed. The second T#005 is the
  // repeat, and T#000 after T#016 counts as out of order rather than as a gap.
  const char* const labels[22] = {"T#001", "T#002", "T#003", "T#004", "T#005", "T#005",
                                  "T#007", "T#008", "T#009", "T#010", "T#014", "T#015",
                                  "T#016", "T#MIC", "T#000", "T#001", "T#002", "T#004",
                                  "T#006", "T#007", "T#008", "T#009"};
  PassTally tally;
  for (int i = 0; i < 22; ++i) {
    const bool even = i % 2 == 0;
    // The first two values average 11.05, the value of the other twenty, so the mean is 11.05
    // while 10 and 12.1 remain the extremes.
    const float bus = i == 0 ? 10.0f : i == 1 ? 12.1f : 11.05f;
    // Two frames share a minute, so i = 19 gives 09:09:30 and i = 20 moves the tens digit on to
    // give 09:10:00.
    const std::string line = "2026-12-24T09:" + std::string(i < 20 ? "0" : "1") +
                             std::to_string(i / 2 % 10) + (even ? ":00Z" : ":30Z") + " VESK";
    tally.Add(labels[i], {bus, even ? 240.0f : 260.0f, even ? -40.0f : 60.0f, 120, 24.5f},
              LeadingHeardTime(line), false);
  }
  // The loss leaves out the repeat and the unnumbered frame: 22 heard less 2 is 20, and 6 / (20 +
  // 6) is 23.1 %. The last literal is split before "C" because a hex escape would otherwise take
  // that letter as another digit.
  const std::string expected =
      "first  2026-12-24T09:00:00Z\n"
      "last   2026-12-24T09:10:30Z   span 00:10:30\n"
      "frames heard 22   missed 6   repeated 1   out of order 1   not numbered 1   damaged 0   "
      "loss 23.1 %\n"
      "Bus Voltage          min 10   mean 11.05   max 12.1   V\n"
      "Solar Current        min 240   mean 250   max 260   mA\n"
      "Battery Current      min -40   mean 10   max 60   mA\n"
      "Load Current         min 120   mean 120   max 120   mA\n"
      "TX Temp              min 24.5   mean 24.5   max 24.5   \xB0"
      "C\n";
  for (const char mark : {'.', ','}) {
    SCOPED_TRACE(mark);
    EXPECT_EQ(PassSummaryText(tally, VeskChannels(), mark), WithMark(expected, mark));
  }
}

// A span needs two times of the same sort, so a time with a zone and one without give none. Times
// with an offset are shown in UTC: 10:00+02:00 becomes 08:00Z. With no numbered frame there is
// nothing to take a loss from, hence the dash.
TEST(PassSummaryTest, TimeLinesAndLossFollowWhatWasHeard) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    const char* head;  // the lines before the channel lines
  };
  const Case cases[] = {
      {"no times",
       {{"VESK", "T#001"}, {"VESK", "T#002"}},
       "frames heard 2   missed 0   repeated 0   out of order 0   not numbered 0   damaged 0   "
       "loss 0.0 %\n"},
      {"clock times, the first and last known ones",
       {{"VESK", "T#001"},
        {"2026-12-24 09:00:00.250 VESK", "T#002"},
        {"2026-12-24 09:00:30.5 VESK", "T#004"},
        {"VESK", "T#005"}},
       "first  2026-12-24T09:00:00.250\n"
       "last   2026-12-24T09:00:30.500   span 00:00:30\n"
       "frames heard 4   missed 1   repeated 0   out of order 0   not numbered 0   damaged 0   "
       "loss 20.0 %\n"},
      {"an instant and a clock time have no span",
       {{"2026-12-24T09:00:00Z VESK", "T#001"}, {"2026-12-24T09:00:30 VESK", "T#002"}},
       "first  2026-12-24T09:00:00Z\n"
       "last   2026-12-24T09:00:30\n"
       "frames heard 2   missed 0   repeated 0   out of order 0   not numbered 0   damaged 0   "
       "loss 0.0 %\n"},
      {"a pass past a day",
       {{"2026-12-24T09:00:00Z VESK", "T#001"}, {"2026-12-25T10:00:00+02:00 VESK", "T#002"}},
       "first  2026-12-24T09:00:00Z\n"
       "last   2026-12-25T08:00:00Z   span 23:00:00\n"
       "frames heard 2   missed 0   repeated 0   out of order 0   not numbered 0   damaged 0   "
       "loss 0.0 %\n"},
      {"no numbered frame",
       {{"VESK", "T#MIC"}},
       "frames heard 1   missed 0   repeated 0   out of order 0   not numbered 1   damaged 0   "
       "loss \x97\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = PassSummaryText(TallyOf(c.entries), VeskChannels(), '.');
    // Cuts the text where the channel lines begin. Were there none, find would give npos and the
    // whole text would be compared.
    EXPECT_EQ(text.substr(0, text.find("Bus Voltage")), c.head);
  }
}

TEST(PassSummaryTest, NothingHeardGivesOnlyTheCounts) {
  EXPECT_EQ(PassSummaryText(PassTally(), VeskChannels(), ','),
            "frames heard 0   missed 0   repeated 0   out of order 0   not numbered 0   damaged 0  "
            " loss \x97\n");
}

TEST(PassSummaryTest, ChannelInCountsEndsAfterItsMaximum) {
  ChannelTable channels = VeskChannels();
  // Index 4 is the TX Temp channel. The line ends right after the maximum, without the padding
  // that would come before a unit.
  channels[4].Unit = "";
  PassTally tally;
  tally.Add("T#001", {1, 2, 3, 4, 512}, HeardTime(), false);
  const std::string text = PassSummaryText(tally, channels, '.');
  EXPECT_NE(text.find("\nTX Temp              min 512   mean 512   max 512\n"), std::string::npos)
      << text;
}

TEST(PassSummaryTest, DamagedFramesAreCountedAndLeftOutOfTheFigures) {
  PassTally mixed;
  mixed.Add("T#001", {12, 100, 0, 0, 20}, HeardTime(), false);
  // Its 1 and 900 would shift the minimum, maximum and mean if they were counted. Its number still
  // is: 002 leaves no gap between 001 and 003, so the loss stays 0.0 %.
  mixed.Add("T#002", {1, 900, 0, 0, 90}, HeardTime(), true);
  mixed.Add("T#003", {13, 200, 0, 0, 30}, HeardTime(), false);
  const std::string text = PassSummaryText(mixed, VeskChannels(), '.');
  EXPECT_NE(text.find("not numbered 0   damaged 1   loss 0.0 %\n"
                      "Bus Voltage          min 12   mean 12.5   max 13   V\n"
                      "Solar Current        min 100   mean 150   max 200   mA\n"),
            std::string::npos)
      << text;

  // Without an undamaged frame no figure is known; the dash is the code page's em dash.
  PassTally damaged;
  // The one frame is numbered, so the loss is 0.0 % and not a dash, although no channel has a
  // figure. The empty heard time leaves out the first and last lines.
  damaged.Add("T#001", {12, 100, 0, 0, 20}, HeardTime(), true);
  EXPECT_EQ(
      PassSummaryText(damaged, VeskChannels(), '.'),
      "frames heard 1   missed 0   repeated 0   out of order 0   not numbered 0   damaged 1   "
      "loss 0.0 %\n"
      "Bus Voltage          min \x97   mean \x97   max \x97   V\n"
      "Solar Current        min \x97   mean \x97   max \x97   mA\n"
      "Battery Current      min \x97   mean \x97   max \x97   mA\n"
      "Load Current         min \x97   mean \x97   max \x97   mA\n"
      "TX Temp              min \x97   mean \x97   max \x97   \xB0"
      "C\n");
}

}  // namespace
}  // namespace vesk
