#include "core/pass_tally.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

namespace vesk {
namespace {

// Adds the blank-separated `labels` with zero values and no time.
PassTally TallyOf(const std::string& labels) {
  PassTally tally;
  std::istringstream words(labels);
  for (std::string label; words >> label;) tally.Add(label, {}, HeardTime(), false);
  return tally;
}

TEST(PassTallyTest, CountsTheStepsBetweenNumberedFrames) {
  struct Case {
    const char* name;
    const char* labels;
    std::uint64_t heard, missed, repeated, outOfOrder, notNumbered;
    std::optional<std::uint64_t> lossTenths;
  };
  const Case cases[] = {
      {"none", "", 0, 0, 0, 0, 0, std::nullopt},
      {"one frame", "T#123", 1, 0, 0, 0, 0, 0},
      {"in order", "T#001 T#002 T#003", 3, 0, 0, 0, 0, 0},
      {"gaps", "T#001 T#003 T#007", 3, 4, 0, 0, 0, 571},  // 4 of 7
      {"wrap", "T#998 T#999 T#000 T#001", 4, 0, 0, 0, 0, 0},
      {"gap across the wrap", "T#998 T#001", 2, 2, 0, 0, 0, 500},
      {"repeats", "T#005 T#005 T#006 T#006 T#006", 5, 0, 3, 0, 0, 0},
      {"repeat after a gap", "T#005 T#007 T#007", 3, 1, 1, 0, 0, 333},
      {"restart", "T#410 T#411 T#412 T#000 T#001", 5, 0, 0, 1, 0, 0},
      // The late frame's gap counts as missed on both sides of it.
      {"late frame", "T#004 T#003 T#005", 3, 1, 0, 1, 0, 250},
      {"late frame after a gap", "T#002 T#004 T#003 T#005", 4, 2, 0, 1, 0, 333},
      {"largest gap", "T#000 T#499", 2, 498, 0, 0, 0, 996},
      {"smallest step back", "T#000 T#500", 2, 0, 0, 1, 0, 0},
      // Unnumbered labels are heard but left out of the steps and of the loss's divisor.
      {"not numbered between", "T#001 T#MIC T#002", 3, 0, 0, 0, 1, 0},
      {"not numbered in a gap", "T#001 T#MIC T#003", 3, 1, 0, 0, 1, 333},
      {"only not numbered", "T#MIC T#MIC", 2, 0, 0, 0, 2, std::nullopt},
      {"short or partly digits", "T#12 T#1a3 T#-12 T#1E5 T#", 5, 0, 0, 0, 5, std::nullopt},
      // A longer label is numbered by its 3rd to 5th characters, as the store files it.
      {"longer label", "T#1234 T#124", 2, 0, 0, 0, 0, 0},
      // 1 of 16 is 6.25 %: the half rounds up.
      {"half a tenth",
       "T#001 T#003 T#004 T#005 T#006 T#007 T#008 T#009 T#010 T#011 T#012 T#013 T#014 T#015 T#016",
       15, 1, 0, 0, 0, 63},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PassTally tally = TallyOf(c.labels);
    EXPECT_EQ(tally.Heard(), c.heard);
    EXPECT_EQ(tally.Missed(), c.missed);
    EXPECT_EQ(tally.Repeated(), c.repeated);
    EXPECT_EQ(tally.OutOfOrder(), c.outOfOrder);
    EXPECT_EQ(tally.NotNumbered(), c.notNumbered);
    EXPECT_EQ(tally.LossTenthsPercent(), c.lossTenths);
  }
}

// Every entry counts for the figures, repeats and unnumbered ones included; the extremes start
// from the first value, not from zero, so all-positive minima and all-negative maxima show.
TEST(PassTallyTest, ChannelFiguresAndTimesCoverEveryEntry) {
  const HeardTime nine = LeadingHeardTime("2026-12-24T09:00:00Z");
  const HeardTime ten = LeadingHeardTime("2026-12-24T10:00:00Z");
  PassTally tally;
  tally.Add("T#005", {5, -2, 0.5f, 1, 20}, HeardTime(), false);
  tally.Add("T#005", {3, -7, 0.25f, 1, 21}, nine, false);
  tally.Add("T#MIC", {8, -1, 0.75f, 1, 22}, HeardTime(), false);
  tally.Add("T#006", {4, -3, 0.5f, 1, 23}, ten, false);
  tally.Add("T#007", {5, -2, 0.5f, 1, 24}, HeardTime(), false);

  struct Expected {
    float min, max;
    double mean;
  };
  const Expected expected[kChannelCount] = {
      {3, 8, 5}, {-7, -1, -3}, {0.25f, 0.75f, 0.5}, {1, 1, 1}, {20, 24, 22}};
  for (int ch = 0; ch < kChannelCount; ++ch) {
    SCOPED_TRACE(ch);
    const ChannelFigures& figures = tally.Channel(ch);
    EXPECT_EQ(figures.min, expected[ch].min);
    EXPECT_EQ(figures.max, expected[ch].max);
    EXPECT_DOUBLE_EQ(figures.Mean(tally.Heard()), expected[ch].mean);
  }
  // Entries without a time neither start nor end the pass.
  EXPECT_EQ(tally.First(), nine);
  EXPECT_EQ(tally.Last(), ten);
}

// A damaged frame is heard and takes its part in the steps, but its values stay out of the
// figures, also when it comes first: the extremes start from the first undamaged frame.
TEST(PassTallyTest, DamagedFramesAreCountedButLeftOutOfTheFigures) {
  PassTally tally;
  tally.Add("T#001", {-50, 900, 0, 0, 0}, HeardTime(), true);
  tally.Add("T#002", {12, 100, 0, 0, 0}, HeardTime(), false);
  tally.Add("T#004", {13, 200, 0, 0, 0}, HeardTime(), false);
  tally.Add("T#005", {99, -5, 0, 0, 0}, HeardTime(), true);
  EXPECT_EQ(tally.Heard(), 4u);
  EXPECT_EQ(tally.Damaged(), 2u);
  EXPECT_EQ(tally.Undamaged(), 2u);
  EXPECT_EQ(tally.Missed(), 1u);
  EXPECT_EQ(tally.Channel(0).min, 12);
  EXPECT_EQ(tally.Channel(0).max, 13);
  EXPECT_DOUBLE_EQ(tally.Channel(0).Mean(tally.Undamaged()), 12.5);
  EXPECT_EQ(tally.Channel(1).min, 100);
  EXPECT_EQ(tally.Channel(1).max, 200);
}

}  // namespace
}  // namespace vesk
