#include "core/line_decoder.h"

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/number_text.h"
#include "tests/test_support.h"

namespace vesk {
namespace {

using namespace std::string_literals;

using LineDecoderTest = SessionTest;
class DecoderMarkTest : public DecimalMarkTest {};

TEST_P(DecoderMarkTest, DecodesTheExampleReport) {
  const auto report =
      DecodeReport(session, "2007-01-08 VESK>APRS: T#123,125,040,030,010,100,10100000");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->ReportText, "T#123,125,040,030,010,100,10100000");
  EXPECT_EQ(report->Label(), "T#123");
  const FrameRecord& slot = session.frames[123];
  EXPECT_EQ(slot.Text, "T#123,125,040,030,010,100,10100000");
  EXPECT_EQ(slot.Values[0], 12.5f);
  EXPECT_EQ(slot.Values[1], 80.0f);
  EXPECT_EQ(slot.Values[2], 60.0f);
  EXPECT_EQ(slot.Values[3], 20.0f);
  EXPECT_EQ(slot.Values[4], 15.17f);
  EXPECT_EQ(slot.StatusBits, "10100000");
  ASSERT_EQ(session.frameList.Count(), 1u);
  EXPECT_EQ(session.frameList.At(0), "T#123");
  EXPECT_EQ(GeneralText(slot.Values[4], 7, Mark()), Regional("15.17"));
}

TEST(IsTagged, NeedsVeskInExactCase) {
  EXPECT_TRUE(IsTagged("VESK"));
  EXPECT_TRUE(IsTagged("xxVESKyy"));
  EXPECT_TRUE(IsTagged("\0\xFFVESK\x80"s));
  EXPECT_FALSE(IsTagged("Vesk T#123,1,1,1,1,1,1"));
  EXPECT_FALSE(IsTagged("VES K"));
  EXPECT_FALSE(IsTagged(""));
}

TEST_P(DecoderMarkTest, TemperatureCurveAndStoredValue) {
  struct Case {
    std::int16_t counts;
    float curve;
    float stored;
    const char* text;
  };
  const Case cases[] = {
      {0, -33.024f, -33.02f, "-33.02"}, {50, -4.554f, -4.55f, "-4.55"},
      {60, -0.126f, -0.13f, "-.13"},    {61, 0.299629f, 0.3f, ".3"},
      {100, 15.166f, 15.17f, "15.17"},  {128, 24.90317f, 24.9f, "24.9"},
      {200, 55.356f, 55.36f, "55.36"},  {255, 93.61537f, 93.62f, "93.62"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counts);
    EXPECT_FLOAT_EQ(TempFromCounts(c.counts), c.curve);
    EXPECT_EQ(HundredthsText(TempFromCounts(c.counts), Mark()), Regional(c.text));
    const std::string line = "VESK T#001,0,0,0,0," + std::to_string(c.counts) + ",0";
    ASSERT_TRUE(DecodeReport(session, line));
    EXPECT_EQ(session.frames[1].Values[4], c.stored);
  }
}

TEST_F(LineDecoderTest, CurveRisesSteadilyAndCrossesZeroAfterSixty) {
  for (int c = -32768; c < 32767; ++c) {
    // Far out, neighbouring counts may share one single-precision value; never does it fall.
    ASSERT_LE(TempFromCounts(static_cast<std::int16_t>(c)),
              TempFromCounts(static_cast<std::int16_t>(c + 1)))
        << c;
  }
  EXPECT_LT(TempFromCounts(60), 0);
  EXPECT_GT(TempFromCounts(61), 0);
}

TEST_F(LineDecoderTest, LinesWithoutAQualifyingFirstLabelGiveNothing) {
  struct Case {
    const char* line;
    ReportError why;
  };
  const Case cases[] = {
      {"VESK no report", ReportError::kNoLabel},
      {"VESK T#12,125,040,030,010,100,1", ReportError::kNoComma},
      {"VESK T#1234,125,040,030,010,100,1", ReportError::kNoComma},
      {"VESK T#12,x T#123,125,040,030,010,100,1", ReportError::kNoComma},
      {"VESK t#123,125,040,030,010,100,1", ReportError::kNoLabel},
      {"VESK T#123", ReportError::kNoComma},
      {"VESK T#", ReportError::kNoComma},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ReportError why{};
    EXPECT_FALSE(DecodeReport(session, c.line, &why));
    EXPECT_EQ(why, c.why);
  }
  EXPECT_EQ(session.frameList.Count(), 0u);
}

TEST_F(LineDecoderTest, FieldsAreCutAtEveryComma) {
  // Extra fields stay in the report text only; text after the bits stays in the bits.
  auto report = DecodeReport(session, "VESK T#007,1,2,3,4,5,10100000 abc,extra,more");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->ReportText, "T#007,1,2,3,4,5,10100000 abc,extra,more");
  EXPECT_EQ(session.frames[7].StatusBits, "10100000 abc");

  // Empty fields read as 0; an empty temperature field gives -33.02.
  ASSERT_TRUE(DecodeReport(session, "VESK T#008,,,,,,"));
  EXPECT_EQ(session.frames[8].Values, (std::array<float, 5>{0, 0, 0, 0, -33.02f}));
  EXPECT_EQ(session.frames[8].StatusBits, "");

  // Commas among the sequence characters shift the fields; the label is shorter.
  report = DecodeReport(session, "VESK T#1,2,3,4,5,6,7,8");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->Label(), "T#1");
  EXPECT_EQ(session.frames[1].Values[0], 0.2f);
  EXPECT_EQ(session.frames[1].StatusBits, "7");
}

// Reports of the usual layout (five three-digit fields) are cut and read in one go; those
// that are nearly so go the long way. Both must give the fields of a plain cut at every comma
// and LeadingNumber of each channel field.
TEST(TelemetryReport, FieldsAndNumbersAreThoseOfAPlainCut) {
  const char* const reports[] = {
      "T#123,125,040,030,010,100,10100000",      // the usual layout
      "T#123,125,040,030,010,100,",              // ... with empty status bits
      "T#123,125,040,030,010,100,1,x,y",         // ... and fields after the bits
      "T#1,2,125,040,030,010,100,1",             // a label shorter than five bytes
      "T#,2,3,125,040,030,010,100,1",            // a label of "T#" alone
      "T#123,1250,040,030,010,100,1",            // a four-digit field
      "T#123,12,040,030,010,100,1",              // a two-digit field
      "T#123,-12,+40,1.5,1e2,&HFF,1",            // signs, a decimal mark, exponent, hexadecimal
      "T#123,12a, 40,0 3,,100,1",                // letters and blanks
      "T#123,125,040,030,010,10",                // the line ends inside the last channel field
      "T#123,125,040,030,010,100",               // ... or at its end: six fields
      "T#123,0000000000000001234567,1,1,1,1,1",  // more digits than the quick reading takes
  };
  auto check = [](std::string_view text) {
    TelemetryReport report;
    std::vector<std::string_view> cut;
    for (std::string_view rest = text;;) {
      const std::size_t comma = rest.find(',');
      cut.push_back(rest.substr(0, comma));
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    EXPECT_EQ(report.Assign(text), cut.size() >= TelemetryReport::kUsedFields);
    for (std::size_t i = 0; i < TelemetryReport::kUsedFields; ++i) {
      EXPECT_EQ(report.Field(i), i < cut.size() ? cut[i] : std::string_view()) << "field " << i;
    }
    for (std::size_t ch = 0; ch < kChannelCount; ++ch) {
      EXPECT_EQ(report.ChannelNumber(ch), LeadingNumber(report.ChannelField(ch)))
          << "channel " << ch;
    }
  };
  for (const char* const text : reports) {
    SCOPED_TRACE(text);
    check(text);
  }
  // Every byte of a usual report replaced by every other byte: the quick reading must turn
  // down each report that is not of its layout any more, and read each one that still is.
  const std::string usual = reports[0];
  for (std::size_t pos = 0; pos < usual.size(); ++pos) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string text = usual;
      text[pos] = static_cast<char>(byte);
      SCOPED_TRACE(testing::Message() << "byte " << byte << " at " << pos);
      check(text);
      if (testing::Test::HasFailure()) return;
    }
  }
}

TEST_F(LineDecoderTest, BytesPassThroughUnchanged) {
  const std::string line = "VESK\0\xFF T#\x80\x81\x82,1,2,3,4,5,\xB0\0bits"s;
  ASSERT_TRUE(DecodeReport(session, line));
  const FrameRecord& slot = session.frames[0];
  EXPECT_EQ(slot.Text, line.substr(7));
  EXPECT_EQ(slot.StatusBits, "\xB0\0bits"s);
  EXPECT_EQ(session.frameList.At(0), "T#\x80\x81\x82");
}

TEST_F(LineDecoderTest, UnsoundReportsChangeNothing) {
  ASSERT_TRUE(DecodeReport(session, "VESK T#005,1,1,1,1,1,keep"));
  struct Case {
    const char* line;
    ReportError why;
  };
  const Case cases[] = {
      {"VESK T#005,1,2,3,4,5", ReportError::kTooFewFields},
      {"VESK T#005,", ReportError::kTooFewFields},
      {"VESK T#-12,1,2,3,4,5,6", ReportError::kSequenceOutOfRange},
      {"VESK T#1E5,1,2,3,4,5,6", ReportError::kSequenceOutOfRange},
      {"VESK T#1E3,1,2,3,4,5,6", ReportError::kSequenceOutOfRange},
      {"VESK T#005,1E999,2,3,4,5,6", ReportError::kValueOutOfRange},
      {"VESK T#005,1,-1E999,3,4,5,6", ReportError::kValueOutOfRange},
      {"VESK T#005,1,2,1E300,4,5,6", ReportError::kValueOutOfRange},
      {"VESK T#005,1,2,3,2E38,5,6", ReportError::kValueOutOfRange},
      {"VESK T#005,1,2,3,4,32767.5,6", ReportError::kCountsOutOfRange},
      {"VESK T#005,1,2,3,4,-32769,6", ReportError::kCountsOutOfRange},
      {"VESK T#005,1,2,3,4,1E999,6", ReportError::kCountsOutOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ReportError why{};
    EXPECT_FALSE(DecodeReport(session, c.line, &why));
    EXPECT_EQ(why, c.why);
  }
  ASSERT_EQ(session.frameList.Count(), 1u);
  EXPECT_EQ(session.frames[5].Text, "T#005,1,1,1,1,1,keep");
  EXPECT_EQ(session.frames[5].Values[0], 0.1f);
  EXPECT_EQ(session.frames[5].StatusBits, "keep");
  EXPECT_TRUE(session.frames[0].Text.empty());
}

TEST_F(LineDecoderTest, RangeEdgesThatStillFit) {
  ASSERT_TRUE(DecodeReport(session, "VESK T#999,3.4E39,1,1,1,-32768,1"));
  EXPECT_EQ(session.frames[999].Values[0], 3.4E38f);
  ASSERT_TRUE(DecodeReport(session, "VESK T#000,1,1,1,1,32767.4,1"));
  ASSERT_TRUE(DecodeReport(session, "VESK T#0.4,1,1,1,1,-32768.5,1"));
  EXPECT_EQ(session.frames[0].Values[4],
            static_cast<float>(RegionalNumber(HundredthsText(TempFromCounts(-32768), '.'), '.')));
}

TEST_F(LineDecoderTest, ReportFarIntoALongLine) {
  std::string line = "VESK" + std::string(100000, ' ') + "T#321,1,2,3,4,5,6";
  ASSERT_TRUE(DecodeReport(session, line));
  EXPECT_EQ(session.frames[321].Text, "T#321,1,2,3,4,5,6");
}

// The decoder takes the usual report ("T#" and three digits, five fields of three digits, the
// bits) on a path of its own. For every line, the usual and the near-usual ones above all, it
// must leave the store, the list and the report as the general steps leave them.
TEST(UsualReportPath, StoresWhatTheGeneralStepsStore) {
  DecoderSession usual;
  DecoderSession general;
  std::size_t decoded = 0;
  auto check = [&](const std::string& line) {
    SCOPED_TRACE(testing::Message() << "line \"" << line << "\"");
    TelemetryReport byUsual;
    TelemetryReport byGeneral;
    ReportError whyUsual{};
    ReportError whyGeneral{};
    const FrameRecord* a = DecodeReportInto(usual, line, byUsual, &whyUsual);
    const FrameRecord* b = DecodeReportByGeneralSteps(general, line, byGeneral, &whyGeneral);
    ASSERT_EQ(a == nullptr, b == nullptr);
    ASSERT_EQ(usual.frameList.Count(), general.frameList.Count());
    if (a == nullptr) {
      EXPECT_EQ(whyUsual, whyGeneral);
      return;
    }
    ++decoded;
    EXPECT_EQ(a - usual.frames.data(), b - general.frames.data());
    EXPECT_EQ(a->Text, b->Text);
    EXPECT_EQ(a->StatusBits, b->StatusBits);
    for (std::size_t ch = 0; ch < kChannelCount; ++ch) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(a->Values[ch]),
                std::bit_cast<std::uint32_t>(b->Values[ch]))
          << "channel " << ch;
      EXPECT_EQ(byUsual.ChannelNumber(ch), byGeneral.ChannelNumber(ch)) << "channel " << ch;
    }
    EXPECT_EQ(byUsual.ReportText, byGeneral.ReportText);
    EXPECT_EQ(byUsual.FieldCount(), byGeneral.FieldCount());
    for (std::size_t i = 0; i < TelemetryReport::kUsedFields; ++i) {
      EXPECT_EQ(byUsual.Field(i), byGeneral.Field(i)) << "field " << i;
    }
    const std::size_t last = usual.frameList.Count() - 1;
    EXPECT_EQ(usual.frameList.At(last), general.frameList.At(last));
    EXPECT_EQ(usual.frameList.HeardAt(last), general.frameList.HeardAt(last));
  };
  const std::string time = "2026-03-14T09:47:12Z ";
  const std::string head = time + "[RX] VESK>APRS,ARISS:";
  const std::string report = "T#123,125,040,030,010,100,10100000";
  const std::string lines[] = {
      head + report,
      "VESK " + report,                               // no time
      "VESK T#123,125,040,030,010,100,",              // empty bits that end the line
      "VESK T#123,125,040,030,010,100,1010000",       // seven bits, no full word
      "VESK T#123,125,040,030,010,100,101000001",     // nine bits
      "VESK T#123,125,040,030,010,100,1010,0000",     // a comma inside the first word of bits
      "VESK T#123,125,040,030,010,100,10100000,x,y",  // fields after the bits
      "VESK T#12,,125,040,030,010,100,1",             // a label shorter than five bytes
      "VESK T#1,2,125,040,030,010,100,1",             // ... with a comma among its three
      "VESK T#12a,125,040,030,010,100,1",             // a label that is no number
      "VESK T#1.5,125,040,030,010,100,1",             // ... or a number, but no digits
      "VESK T#123,125,040,030,010,10",                // the line ends inside a field
      "VESK T#123,125,040,030,010,100",               // ... or at the end of the last channel
      "VESK T#123,125,040,030,010",                   // ... or of an earlier one
      "VESK T#123,125,04",                            // ... or inside an early field
      "VESK T#123,",                                  // ... or after the label
      "VESK T#123,125,040,030,010,1000,1",            // a field of four digits
      "VESK x#y T" + report,                          // a '#' and a 'T' before the label
      "#VESK T" + report,                             // a '#' first in the line
      "VESK T",                                       // a 'T' last in the line
      "VESK T#T#123,125,040,030,010,100,1",           // a label whose characters hold "T#"
      time + "VESK " + report + "," + report,         // a second report after the first
      "2026-03-14T09:47:13Z VESK " + report,          // the next second of the same minute
      "2026-03-14T09:47:13.5Z VESK " + report,        // ... with a fraction
      "2026-03-14T09:47:13+01:00 VESK " + report,     // ... with a zone
      "2026-03-14T09:47:13 VESK " + report,           // ... as the receiver's clock
      "2026-03-14T09:47:60Z VESK " + report,          // no time: a 60th second
      "2026-03-14T09:48:00Z VESK " + report,          // the next minute
  };
  for (const std::string& line : lines) check(line);
  // Every byte of the usual line replaced by every other byte.
  const std::string line = lines[0];
  for (std::size_t pos = 0; pos < line.size(); ++pos) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string changed = line;
      changed[pos] = static_cast<char>(byte);
      check(changed);
      if (testing::Test::HasFailure()) return;
    }
  }
  EXPECT_GT(decoded, line.size() * 100);  // most of them are reports still
}

INSTANTIATE_TEST_SUITE_P(BothMarks, DecoderMarkTest, BothMarks(), MarkName);

}  // namespace
}  // namespace vesk
