/*
 * Checks the conversions between numbers and text in both directions. Tables pair an input with
 * its exact result, and the parameterised tests run once for each mark that BothMarks supplies.
 * LeadingNumber and SequenceNumber take no mark and read a dot only, while GeneralText,
 * HundredthsText and RegionalNumber are handed the mark with each call. The round-trip test joins
 * the two directions: what a formatter writes with a mark must read back as the same float with
 * that mark.
 */
#include "core/number_text.h"

#include <cmath>
#include <limits>

#include "tests/test_support.h"

namespace vesk {
namespace {

// A suite name of its own lets the instantiation at the end bind the marks to these tests alone.
class NumberTextMarkTest : public DecimalMarkTest {};

TEST_P(NumberTextMarkTest, LeadingNumberReadsOnlyDotAsDecimalMark) {
  struct Case {
    const char* text;
    double expected;
  };
  // Blanks, tabs and line feeds are skipped even between digits, but a carriage return ends the
  // number. D works as an exponent letter like E, and an exponent without digits is dropped, so
  // "1E+" is 1. &H20000000000001 is 2^53 + 1, halfway between two doubles, and goes to the even
  // one, 2^53.
  const Case cases[] = {
      {"125", 125},
      {"007", 7},
      {"12a", 12},
      {"-5", -5},
      {"1.5", 1.5},
      {"1,5", 1},
      {"MIC", 0},
      {"", 0},
      {" 1 2 5 ", 125},
      {"1\t2\n3", 123},
      {"15,17", 15},
      {".5", 0.5},
      {"-.5", -0.5},
      {"+7", 7},
      {"1.2.3", 1.2},
      {"--5", 0},
      {"1E3", 1000},
      {"1e-2", 0.01},
      {"2D2", 200},
      {"2d+1", 20},
      {"1E", 1},
      {"1E+", 1},
      {"&HFF", 255},
      {"&hff", 255},
      {"&O17", 15},
      {"&o8", 0},
      {"&H", 0},
      {"&", 0},
      {"&X1", 0},
      {"- 5", -5},
      {"\r5", 0},
      {"1e-999", 0},
      {"9\xB0", 9},
      // Hexadecimal and octal literals beyond 53 bits read as the double nearest to their exact
      // value, rounded once: ties to even, anything beyond a tie upwards.
      {"&H6BBAE65864550A4", 485173135940079808.0},
      {"&O32735346260621250244", 485173135940079808.0},
      {"&H20000000000001", 9007199254740992.0},
      {"&H20000000000003", 9007199254740996.0},
      {"&H2000000000000100000000001", 0x1.0000000000001p+97},
      {"&HFFFFFFFFFFFFFFFF", 18446744073709551616.0},
      {"&H 0000 00FF", 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LeadingNumber(c.text), c.expected);
  }
}

// Range is judged on the whole value, not on digits or exponent alone: 0.000001E315 is 1E309 and
// overflows, while 400 nines with E-100 come back to 1E300.
TEST(LeadingNumber, BeyondDoubleRangeGivesInfinity) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(LeadingNumber("1E999"), inf);
  EXPECT_EQ(LeadingNumber("-1E999"), -inf);
  EXPECT_EQ(LeadingNumber("1E99999999999999999999999"), inf);
  EXPECT_EQ(LeadingNumber(std::string(400, '9')), inf);
  EXPECT_EQ(LeadingNumber("0.000001E315"), inf);
  EXPECT_EQ(LeadingNumber("0.0001E-320"), 0);
  EXPECT_EQ(LeadingNumber(std::string(400, '9') + "E-100"), 1E300);
  EXPECT_EQ(LeadingNumber("&H" + std::string(300, 'F')), inf);
}

TEST_P(NumberTextMarkTest, GeneralTextRoundsToSignificantDigits) {
  struct Case {
    double value;
    int digits;
    const char* expected;
  };
  // The form is chosen after rounding: 9999999.6 at seven digits becomes 10000000, which needs
  // eight, so it is written 1E+07.
  const Case cases[] = {
      {12.5, 7, "12.5"},
      {80, 7, "80"},
      {0.3, 15, "0.3"},
      {-0.13, 7, "-0.13"},
      {0.1f, 7, "0.1"},
      {12.3f, 7, "12.3"},
      {12.3, 15, "12.3"},
      {12.3f, 15, "12.3000001907349"},
      {-33.02f, 7, "-33.02"},
      {1234567.4, 7, "1234567"},
      {0.0001, 7, "0.0001"},
      {0.00001, 7, "1E-05"},
      {0.0000015, 7, "1.5E-06"},
      {1e20, 7, "1E+20"},
      {12345678, 7, "1.234568E+07"},
      {9999999, 7, "9999999"},  // whole numbers: as many digits as fit, then exponent form
      {10000000, 7, "1E+07"},
      {-80, 15, "-80"},
      {999999999999999, 15, "999999999999999"},
      {1e15, 15, "1E+15"},
      {9999999.6, 7, "1E+07"},
      {1e100, 15, "1E+100"},
      {0, 7, "0"},
      {-0.0, 7, "0"},
      {2.5, 1, "2"},  // an exact tie goes to the even digit, as C's %g does
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(GeneralText(c.value, c.digits, Mark()), Regional(c.expected));
  }
}

// The formatters depend on their arguments only: two sessions with different marks can format
// side by side.
TEST(NumberText, FormattersDependOnlyOnTheirArguments) {
  EXPECT_EQ(GeneralText(12.5, 7, ','), "12,5");
  EXPECT_EQ(GeneralText(12.5, 7, '.'), "12.5");
  EXPECT_EQ(HundredthsText(15.166f, ','), "15,17");
  EXPECT_EQ(HundredthsText(15.166f, '.'), "15.17");
  EXPECT_EQ(RegionalNumber("15,17", ','), 15.17);
  EXPECT_EQ(RegionalNumber("15,17", '.'), 15);
}

TEST_P(NumberTextMarkTest, HundredthsTextRoundsTheSevenDigitForm) {
  struct Case {
    float value;
    const char* expected;
  };
  // Rounding happens twice, first to seven digits and then to hundredths, with halves away from
  // zero. 1014.774658 becomes 1014.775 and then 1014.78, where a single rounding would give
  // 1014.77. Trailing zeros and a lone leading zero go but the mark stays, so zero is just the
  // mark.
  const Case cases[] = {
      {15.166f, "15.17"},
      {24.903168f, "24.9"},
      {0.299629f, ".3"},
      {-0.126f, "-.13"},
      {-33.024f, "-33.02"},
      {93.615372f, "93.62"},
      {5, "5."},
      {1014.774658203125f, "1014.78"},
      {0.125f, ".13"},
      {-0.125f, "-.13"},
      {0.994f, ".99"},
      {0.995f, "1."},
      {99.999f, "100."},
      {-0.001f, "."},
      {0, "."},
      {3.16e8f, "316000000."},
      {0.004f, "."},
      {0.005f, ".01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(HundredthsText(c.value, Mark()), Regional(c.expected));
  }
}

TEST_P(NumberTextMarkTest, RegionalNumberReadsBackWhatTheFormattersWrite) {
  for (const float value : {15.17f, 0.3f, -0.13f, 5.0f, -33.02f, 0.0f}) {
    const std::string text = HundredthsText(value, Mark());
    SCOPED_TRACE(text);
    // The cast is needed because the text reads as the double nearest to 15.17, which differs from
    // the float 15.17f.
    EXPECT_EQ(static_cast<float>(RegionalNumber(text, Mark())), value);
  }
  // The chart reads its cells back from GeneralText, exponent form included.
  for (const float value : {12345670.0f, 1.5e-6f, -2.5e20f, 3.4e38f, 12.5f}) {
    const std::string text = GeneralText(value, 7, Mark());
    SCOPED_TRACE(text);
    EXPECT_EQ(static_cast<float>(RegionalNumber(text, Mark())), value);
  }
  // Text after the number is ignored, as with LeadingNumber.
  EXPECT_EQ(RegionalNumber(Regional("2.5E+07 V"), Mark()), 2.5e7);
  EXPECT_EQ(RegionalNumber("1E", Mark()), 1);
  EXPECT_EQ(RegionalNumber("1E+999", Mark()), std::numeric_limits<double>::infinity());
}

TEST(RegionalNumber, CommaMarkStillReadsLogTextWithDot) {
  EXPECT_EQ(HundredthsText(15.166f, ','), "15,17");
  EXPECT_EQ(RegionalNumber("15,17", ','), 15.17);
  EXPECT_EQ(LeadingNumber("15,17"), 15);
}

TEST(SequenceNumber, ReadsCharactersThreeToFive) {
  struct Case {
    const char* label;
    std::int64_t expected;
  };
  // The three characters are read as a number and then rounded, ties to even, so 1.5 and 2.5 both
  // give 2. "9E9" exceeds 32 bits, hence the 64-bit result.
  const Case cases[] = {
      {"T#123", 123}, {"T#007", 7},      {"T#MIC", 0},          {"T#1.5", 2}, {"T#2.5", 2},
      {"T#-12", -12}, {"T#1E5", 100000}, {"T#9E9", 9000000000}, {"T#1", 1},   {"T#", 0},
      {"T", 0},       {"T#12345", 123},  {"T#&HF", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(SequenceNumber(c.label), c.expected);
  }
}

INSTANTIATE_TEST_SUITE_P(BothMarks, NumberTextMarkTest, BothMarks(), MarkName);

}  // namespace
}  // namespace vesk
