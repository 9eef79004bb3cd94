#include "core/heard_time.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vesk {
namespace {

TEST(HeardTimeTest, ReadsTheFormsAtTheStartOfALine) {
  struct Case {
    const char* line;
    const char* shown;  // HeardTimeText of the reading
  };
  const Case cases[] = {
      {"2026-12-24T09:47:12Z", "2026-12-24T09:47:12Z"},
      {"2026-12-24 09:47:12Z VESK T#001,1,2,3,4,5,00000000", "2026-12-24T09:47:12Z"},
      {"2026-12-24T09:47:12 VESK", "2026-12-24T09:47:12"},
      {"2026-12-24 09:47:12", "2026-12-24T09:47:12"},
      // A zone is only taken right after the time; after a blank the line goes on as text.
      {"2026-12-24 09:47:12 Z", "2026-12-24T09:47:12"},
      // Fractions: shown with three digits, cut rather than rounded.
      {"2026-12-24T09:47:12.250Z", "2026-12-24T09:47:12.250Z"},
      {"2026-12-24T09:47:12.2 VESK", "2026-12-24T09:47:12.200"},
      {"2026-12-24T09:47:12.9999Z", "2026-12-24T09:47:12.999Z"},
      {"2026-12-24T09:47:12.123456789 VESK", "2026-12-24T09:47:12.123"},
      {"2026-12-24T09:47:12.000Z", "2026-12-24T09:47:12.000Z"},
      // Zones: the instant is shown in UTC, across a day, a month and a year when it must.
      {"2026-12-24T09:47:12+02:00", "2026-12-24T07:47:12Z"},
      {"2026-12-24T09:47:12+0200 VESK", "2026-12-24T07:47:12Z"},
      {"2026-12-24T09:47:12-05:00", "2026-12-24T14:47:12Z"},
      {"2026-12-24T09:47:12.5+05:30", "2026-12-24T04:17:12.500Z"},
      {"2026-01-01T01:00:00+02:00", "2025-12-31T23:00:00Z"},
      {"2026-12-31T22:00:00-0500", "2027-01-01T03:00:00Z"},
      {"2024-03-01T00:30:00+01:00", "2024-02-29T23:30:00Z"},
      // Leap years, the last day of a month, the ends of the clock and of the four-digit years.
      {"2024-02-29 12:00:00", "2024-02-29T12:00:00"},
      {"2000-02-29 12:00:00", "2000-02-29T12:00:00"},
      {"2026-04-30 23:59:59", "2026-04-30T23:59:59"},
      {"2026-12-24 00:00:00", "2026-12-24T00:00:00"},
      {"1969-12-31T23:59:59.999Z", "1969-12-31T23:59:59.999Z"},
      {"0000-01-01T00:00:00Z", "0000-01-01T00:00:00Z"},
      {"9999-12-31T23:59:59.999Z", "9999-12-31T23:59:59.999Z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const HeardTime time = LeadingHeardTime(c.line);
    ASSERT_TRUE(time.Known());
    EXPECT_EQ(HeardTimeText(time), c.shown);
  }
}

TEST(HeardTimeTest, NearMissesGiveNoTime) {
  const char* const lines[] = {
      "",
      "VESK T#001,1,2,3,4,5,00000000",
      "VESK 2026-12-24T09:47:12Z T#001",  // a time in the middle of a line
      " 2026-12-24T09:47:12Z",
      "2026-13-01 09:47:12",
      "2026-00-10 09:47:12",
      "2026-12-00 09:47:12",
      "2026-12-32 09:47:12",
      "2026-04-31 09:47:12",
      "2026-02-29 09:47:12",  // not a leap year
      "1900-02-29 09:47:12",  // nor is a century not divisible by 400
      "2026-12-24 25:00:00",
      "2026-12-24 24:00:00",
      "2026-12-24 09:60:00",
      "2026-12-24 09:47:60",
      "24.12.2026 09:47",
      "24.12.2026 09:47:12",
      "2026-12-24",
      "2026-12-24 VESK T#001",
      "2026-12-24 09:47 VESK",  // no seconds
      "2026-12-24  09:47:12",
      "2026-12-24t09:47:12",
      "2026/12/24 09:47:12",
      "26-12-24 09:47:12",
      "2026-1-24 09:47:12",
      "2026-12-24T9:47:12Z",
      "2026-12-24T09:47:12VESK",
      "2026-12-24T09:47:12\tVESK",
      "2026-12-24T09:47:12,250",
      "2026-12-24T09:47:12.",
      "2026-12-24T09:47:12.Z",
      "2026-12-24T09:47:12z",
      "2026-12-24T09:47:12Z+02:00",
      "2026-12-24T09:47:12+02",
      "2026-12-24T09:47:12+020",
      "2026-12-24T09:47:12+02:0",
      "2026-12-24T09:47:12+2:00",
      "2026-12-24T09:47:12+24:00",
      "2026-12-24T09:47:12+02:60",
      // Instants whose UTC date leaves the four-digit years.
      "0000-01-01T00:30:00+01:00",
      "9999-12-31T23:30:00-01:00",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    const HeardTime time = LeadingHeardTime(line);
    EXPECT_FALSE(time.Known());
    EXPECT_EQ(time, HeardTime());
    EXPECT_EQ(HeardTimeText(time), "");
  }
}

TEST(HeardTimeTest, KeepsUtcMillisecondsForAnInstantAndTheClockAsWrittenOtherwise) {
  struct Case {
    const char* line;
    std::int64_t milliseconds;  // since 1970-01-01T00:00:00
    bool instant;
    bool fraction;
  };
  const Case cases[] = {
      {"1970-01-01T00:00:00Z", 0, true, false},
      {"1970-01-01T00:00:00", 0, false, false},
      {"1970-01-01T02:00:00.001+02:00", 1, true, true},
      {"2026-12-24T09:47:12.250Z", 1798105632250, true, true},
      {"2026-12-24 09:47:12.250 VESK", 1798105632250, false, true},
      {"2026-12-24T11:47:12.250+02:00", 1798105632250, true, true},
      {"1969-12-31T23:59:59.999Z", -1, true, true},
      {"0000-01-01T00:00:00Z", -62167219200000, true, false},
      {"9999-12-31T23:59:59.999Z", 253402300799999, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const HeardTime time = LeadingHeardTime(c.line);
    EXPECT_EQ(time, HeardTime::At(c.milliseconds, c.instant, c.fraction));
    EXPECT_EQ(time.Milliseconds(), c.milliseconds);
    EXPECT_EQ(time.Instant(), c.instant);
    EXPECT_EQ(time.HasFraction(), c.fraction);
  }
}

// A line in the minute of the line read just before it is read from that minute, and the usual
// "SS" + "Z" form from its seconds alone. Each line must read the same after a line of its own
// minute as after one of another.
TEST(HeardTimeTest, ALineReadsTheSameAfterALineOfItsMinute) {
  const char* const lines[] = {
      "2026-12-24T09:47:12Z VESK", "2026-12-24T09:47:12Z",      "2026-12-24T09:47:59Z",
      "2026-12-24T09:47:00Z",      "2026-12-24T09:47:12ZVESK",  "2026-12-24T09:47:12Z\t",
      "2026-12-24T09:47:60Z VESK", "2026-12-24T09:47:1xZ VESK", "2026-12-24T09:47-12Z VESK",
      "2026-12-24T09:47:12.5Z",    "2026-12-24T09:47:12+01:00", "2026-12-24T09:47:12 VESK",
      "2026-12-24T09:47:12z VESK", "2026-12-24T09:47:12",       "9999-12-31T23:59:59Z",
      "0000-01-01T00:00:00Z",      "2024-02-29T23:59:59Z x",
  };
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    ASSERT_TRUE(LeadingHeardTime("1999-01-01T00:00:00Z").Known());
    const HeardTime afterAnother = LeadingHeardTime(line);
    const std::string minute = std::string(line).substr(0, 16) + ":30Z";
    ASSERT_TRUE(LeadingHeardTime(minute).Known());
    EXPECT_EQ(LeadingHeardTime(line), afterAnother);
  }
  ASSERT_TRUE(LeadingHeardTime("2026-12-24T09:47:30Z").Known());
  EXPECT_EQ(HeardTimeText(LeadingHeardTime("2026-12-24T09:47:12Z VESK")), "2026-12-24T09:47:12Z");
  EXPECT_FALSE(LeadingHeardTime("2026-12-24T09:47:60Z VESK").Known());
  EXPECT_FALSE(LeadingHeardTime("2026-12-24T09:47:12ZVESK").Known());
}

TEST(HeardTimeTest, SpanOnlyBetweenTimesOfOneKind) {
  struct Case {
    const char* from;
    const char* to;
    std::optional<std::string> span;  // SpanText of the span, nothing when there is none
  };
  const Case cases[] = {
      {"2026-12-24T09:00:00Z", "2026-12-24T09:10:30Z", "00:10:30"},
      {"2026-12-24T09:00:00", "2026-12-24T09:00:05", "00:00:05"},
      {"2026-12-24T09:00:00+02:00", "2026-12-24T07:00:00Z", "00:00:00"},
      {"2026-12-24T23:50:00Z", "2026-12-25T00:20:00Z", "00:30:00"},
      {"2026-12-24T09:00:00Z", "2026-12-25T08:59:59Z", "23:59:59"},
      {"2026-12-24T09:00:00Z", "2026-12-25T09:00:00Z", "1 d 00:00:00"},
      {"2026-12-24T09:00:00Z", "2027-01-05T11:02:03Z", "12 d 02:02:03"},
      // Parts of a second are cut, not rounded.
      {"2026-12-24T09:00:00.900Z", "2026-12-24T09:00:01.100Z", "00:00:00"},
      {"2026-12-24T09:00:00.100Z", "2026-12-24T09:00:01.999Z", "00:00:01"},
      // A receiver clock set back gives a negative span.
      {"2026-12-24T09:05:00", "2026-12-24T09:00:00", "-00:05:00"},
      {"2026-12-24T09:00:00Z", "2026-12-24T09:10:30", std::nullopt},
      {"2026-12-24T09:00:00", "2026-12-24T09:10:30Z", std::nullopt},
      {"", "2026-12-24T09:10:30Z", std::nullopt},
      {"2026-12-24T09:00:00", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to " + c.to);
    const auto span = SpanMilliseconds(LeadingHeardTime(c.from), LeadingHeardTime(c.to));
    ASSERT_EQ(span.has_value(), c.span.has_value());
    if (span) {
      EXPECT_EQ(SpanText(*span), *c.span);
    }
  }
}

}  // namespace
}  // namespace vesk
