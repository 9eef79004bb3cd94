#include "core/report_damage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/line_decoder.h"
#include "tests/test_support.h"

namespace vesk {
namespace {

using ReportDamageSessionTest = SessionTest;

TEST(ReportDamageTest, PlainNumbersAreSignDigitsAndAFraction) {
  for (const char* plain : {"125", "0", "007", "21.4", "-3", "+5", "-0.25", "123456789012345678"}) {
    SCOPED_TRACE(plain);
    EXPECT_TRUE(IsPlainNumber(plain));
  }
  for (const char* damaged : {"", "13x", "x13", ".5", "5.", "-", "+", "+-5", "--5", "1E5", " 5",
                              "5 ", "1.2.3", "1,5", "0x10", "\xB9"}) {
    SCOPED_TRACE(damaged);
    EXPECT_FALSE(IsPlainNumber(damaged));
  }
}

TEST(ReportDamageTest, FirstDamagedFieldIsNamed) {
  struct Case {
    const char* report;
    std::optional<ReportDamage> damage;
    const char* text;  // DamageText, when damaged
  };
  const Case cases[] = {
      {"T#123,125,040,030,010,100,10100000", std::nullopt, ""},
      {"T#123,21.4,-3,+5,0,100.5,00000000", std::nullopt, ""},
      // Only the first seven fields are looked at.
      {"T#123,125,040,030,010,100,10100000,13x,", std::nullopt, ""},
      // The label is not looked at: an unnumbered label is a frame of its own kind.
      {"T#MIC,125,040,030,010,100,10100000", std::nullopt, ""},
      {"T#007,13x,040,030,010,100,10100000", ReportDamage{1, false}, "Bus Voltage is \"13x\""},
      {"T#007,125,x13,030,010,100,10100000", ReportDamage{2, false}, "Solar Current is \"x13\""},
      {"T#007,125,040,.5,010,100,10100000", ReportDamage{3, false}, "Battery Current is \".5\""},
      {"T#007,125,040,030,5.,100,10100000", ReportDamage{4, false}, "Load Current is \"5.\""},
      {"T#007,125,040,030,010,,10100000", ReportDamage{5, false}, "TX Temp is \"\""},
      {"T#007,1x,2x,030,010,100,1", ReportDamage{1, false}, "Bus Voltage is \"1x\""},
      // Three-character fields in their usual places, one of them not digits.
      {"T#007,125,040,030,010,1x0,10100000", ReportDamage{5, false}, "TX Temp is \"1x0\""},
      {"T#007,125,040,030,010,100,1010000\xB1", ReportDamage{6, false},
       "status bits are \"1010000\xB1\""},
      // Commas in the label shift the fields out of their usual places.
      {"T#,,1,000,000,000,000,000,10100000", ReportDamage{1, false}, "Bus Voltage is \"\""},
      {"T#007,125,040,030,010,100,1010", ReportDamage{6, false}, "status bits are \"1010\""},
      {"T#007,125,040,030,010,100,101000001", ReportDamage{6, false},
       "status bits are \"101000001\""},
      {"T#007,125,040,030,010,100,10100000 abc", ReportDamage{6, false},
       "status bits are \"10100000 abc\""},
      {"T#007,125,040,030,010,100,1010000x", ReportDamage{6, false},
       "status bits are \"1010000x\""},
      {"T#007,125,040,030,010,100,", ReportDamage{6, false}, "status bits are \"\""},
      // A control byte is written as \xNN, so that the message stays one line.
      {"T#007,125,040,030,010,1\n,10100000", ReportDamage{5, false}, "TX Temp is \"1\\x0A\""},
      // A report that ends early, which the decoder does not store.
      {"T#007,125,040", ReportDamage{3, true}, "Battery Current is missing"},
      {"T#007,125,040,030,010,100", ReportDamage{6, true}, "status bits are missing"},
      {"T#007", ReportDamage{1, true}, "Bus Voltage is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    TelemetryReport report;
    report.Assign(c.report);
    const std::optional<ReportDamage> damage = FindDamage(report);
    EXPECT_EQ(damage, c.damage);
    EXPECT_EQ(FindDamage(std::string_view(c.report)), c.damage);
    if (damage) {
      EXPECT_EQ(DamageText(*damage, report, VeskChannels()), c.text);
    }
  }
}

// The check only tells: a damaged report is stored with the values its fields read as.
TEST_F(ReportDamageSessionTest, DamagedReportIsDecodedAsBefore) {
  const auto report = DecodeReport(session, "VESK T#007,13x,x13,030,010,,1010");
  ASSERT_TRUE(report);
  EXPECT_EQ(FindDamage(*report), (ReportDamage{1, false}));
  EXPECT_EQ(session.frames[7].Values[0], 1.3f);
  EXPECT_EQ(session.frames[7].Values[1], 0.0f);
  EXPECT_EQ(session.frames[7].Values[4], -33.02f);
  EXPECT_EQ(session.frames[7].StatusBits, "1010");
}

}  // namespace
}  // namespace vesk
