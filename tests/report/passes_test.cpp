#include "report/passes.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace vesk {
namespace {

// The passes of frames heard at the blank-separated `times`: a time as a line starts with it
// ("2026-12-01T12:00:00Z", "2026-12-01_12:00:00" for a clock time, whose blank is written as
// "_"), or "-" for a frame without one. Each pass is written as its frame count.
std::string PassSizes(const std::string& times) {
  PassTallies tallies(std::int64_t{20} * 60000);
  std::istringstream words(times);
  for (std::string word; words >> word;) {
    for (char& c : word) c = c == '_' ? ' ' : c;
    tallies.Add("T#001", {}, word == "-" ? HeardTime() : LeadingHeardTime(word), false);
  }
  std::string sizes;
  for (const PassTally& pass : tallies.Passes()) {
    sizes += (sizes.empty() ? "" : " ") + std::to_string(pass.Heard());
  }
  return sizes;
}

TEST(PassCutTest, CutsWhereFramesAreMoreThanTheGapApart) {
  struct Case {
    const char* name;
    const char* times;
    const char* sizes;
  };
  const Case cases[] = {
      {"no frame", "", ""},
      {"one pass", "2026-12-01T12:00:00Z 2026-12-01T12:05:00Z 2026-12-01T12:10:00Z", "3"},
      {"exactly the gap stays", "2026-12-01T12:00:00Z 2026-12-01T12:20:00Z", "2"},
      {"a millisecond more cuts", "2026-12-01T12:00:00Z 2026-12-01T12:20:00.001Z", "1 1"},
      {"backwards too", "2026-12-01T12:30:00Z 2026-12-01T12:00:00Z", "1 1"},
      {"a clock set back a little", "2026-12-01T12:10:00Z 2026-12-01T12:08:48Z", "2"},
      {"instant after clock time", "2026-12-01_12:00:00 2026-12-01T12:00:00Z", "1 1"},
      {"clock time after instant", "2026-12-01T12:00:00Z 2026-12-01_12:00:00", "1 1"},
      {"untimed stay with the frame before", "2026-12-01T12:00:00Z - - 2026-12-01T14:00:00Z -",
       "3 2"},
      {"untimed at the start join the first", "- - 2026-12-01T12:00:00Z", "3"},
      {"a gap across untimed frames", "2026-12-01T12:00:00Z - 2026-12-01T12:30:00Z", "2 1"},
      {"none timed", "- - -", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PassSizes(c.times), c.sizes);
  }
}

// A clock set back inside a pass: first and last are its earliest and latest time.
TEST(PassCutTest, FirstAndLastAreTheEarliestAndLatest) {
  PassTallies tallies(std::int64_t{20} * 60000);
  for (const char* time : {"2026-12-01T12:01:00Z", "2026-12-01T12:03:00Z", "2026-12-01T12:00:30Z",
                           "2026-12-01T12:02:00Z"}) {
    tallies.Add("T#001", {}, LeadingHeardTime(time), false);
  }
  ASSERT_EQ(tallies.Passes().size(), 1u);
  EXPECT_EQ(HeardTimeText(tallies.Passes()[0].First()), "2026-12-01T12:00:30Z");
  EXPECT_EQ(HeardTimeText(tallies.Passes()[0].Last()), "2026-12-01T12:03:00Z");
}

}  // namespace
}  // namespace vesk
