/*
 * Two tables pin down how a call pattern is read and how it is then held against a line of a log.
 * The first gives texts to ParseCallPattern and compares both the parsed pattern and whether an
 * error was written. The second parses a pattern first, then checks the call SourceCall finds in
 * the line and the answer FromSource gives for the pair. Rows are traced, so a failure names its
 * text, or its pattern and line.
 */
#include "core/source_call.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vesk {
namespace {

// Letters come out in upper case and a closing star becomes the flag: "vesk-15" gives VESK-15 with
// false, "VESK*" gives VESK with true. A star after an SSID is refused, and so is an SSID with a
// leading zero.
TEST(SourceCallTest, CallsAreParsedOrRefused) {
  struct Case {
    const char* text;
    std::optional<CallPattern> pattern;
  };
  const Case cases[] = {
      {"VESK-1", CallPattern{"VESK-1", false}},
      {"VESK", CallPattern{"VESK", false}},
      {"VESK*", CallPattern{"VESK", true}},
      {"vesk-15", CallPattern{"VESK-15", false}},
      {"N0CALL-0", CallPattern{"N0CALL-0", false}},
      {"", std::nullopt},
      {"*", std::nullopt},
      {"VESK-", std::nullopt},
      {"VESK-16", std::nullopt},
      {"VESK-01", std::nullopt},
      {"VESK-1*", std::nullopt},
      {"VESK-*", std::nullopt},
      {"VESK**", std::nullopt},
      {"VE SK", std::nullopt},
      {"VESK>", std::nullopt},
      {"TOOLONG1", std::nullopt},
      {"-1", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_EQ(ParseCallPattern(c.text, error), c.pattern);
    // An error must be there exactly when no pattern is. The string is new for each row, so an
    // earlier refusal cannot show up here.
    EXPECT_EQ(error.empty(), c.pattern.has_value()) << error;
  }
  std::string error;
  (void)ParseCallPattern("VESK-16", error);
  EXPECT_EQ(error,
            "'VESK-16' is not a call: after the letters and digits only -SSID (0 to 15) or * may "
            "follow");
}

TEST(SourceCallTest, LinesMatchByTheirSourceCall) {
  struct Case {
    const char* pattern;
    const char* line;
    const char* source;  // SourceCall(line)
    // Without a star the SSID must agree too, so VESK does not take VESK-1. With one, the bare
    // call and VESK-15 match, but not VESKA or the empty SSID of "VESK-".
    bool matches;
  };
  const Case cases[] = {
      {"VESK-1", "VESK-1>APRS:T#005,200,1,1,1,1,00000000", "VESK-1", true},
      {"VESK-1", "2026-12-24T09:47:12Z VESK-1>APRS:T#005", "VESK-1", true},
      {"VESK-1", "2026-12-24 09:47:12.250+02:00 VESK-1>APRS,WIDE1-1:T#005", "VESK-1", true},
      {"VESK-1", "vesk-1>APRS:T#005", "vesk-1", true},
      // Another station's message that carries the satellite's call and a report.
      {"VESK-1", "N0CALL-9>APRS::VESK-1   :T#005,200,1,1,1,1,00000000", "N0CALL-9", false},
      {"VESK-1", "2026-12-24T09:47:12Z N0CALL-9>APRS::VESK-1   :T#005", "N0CALL-9", false},
      {"VESK-1", "VESK-11>APRS:T#005", "VESK-11", false},
      {"VESK-1", "VESK>APRS:T#005", "VESK", false},
      {"VESK", "VESK-1>APRS:T#005", "VESK-1", false},
      {"VESK*", "VESK>APRS:T#005", "VESK", true},
      {"VESK*", "VESK-15>APRS:T#005", "VESK-15", true},
      {"VESK*", "2026-12-24T09:47:12Z VESK-3>APRS:T#005", "VESK-3", true},
      {"VESK*", "VESKA>APRS:T#005", "VESKA", false},
      {"VESK*", "VESK->APRS:T#005", "VESK-", false},
      {"VESK*", "VES>APRS:VESK T#005", "VES", false},
      // No source call: no ">", nothing before it, a blank in the word, or a second blank after
      // the time.
      {"VESK*", "VESK T#005,200,1,1,1,1,00000000", "", false},
      {"VESK*", ">VESK T#005", "", false},
      {"VESK*", "de VESK-1>APRS:T#005", "", false},
      {"VESK*", "2026-12-24T09:47:12Z  VESK-1>APRS:T#005", "", false},
      {"VESK*", "2026-12-24T09:47:12Z", "", false},
      // A start that is not a time is part of the word.
      {"VESK*", "2026-12-24T09:47Z VESK-1>APRS:T#005", "", false},
      {"VESK*", "12:00:00>VESK", "12:00:00", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.line);
    std::string error;
    const std::optional<CallPattern> pattern = ParseCallPattern(c.pattern, error);
    // Leaves the test on a refused pattern, since *pattern below needs a value.
    ASSERT_TRUE(pattern) << error;
    // The source keeps the line's own case, "vesk-1" in one row, although the match ignores case.
    EXPECT_EQ(SourceCall(c.line), c.source);
    EXPECT_EQ(FromSource(*pattern, c.line), c.matches);
  }
}

}  // namespace
}  // namespace vesk
