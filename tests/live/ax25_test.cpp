/*
 * Checks how MonitorText turns raw AX.25 frames into monitor lines, and which reason it gives when
 * it drops one. Each row of a table pairs a frame, built by the helpers and sometimes damaged in
 * one byte, with the one string expected. A single test walks the table and folds both outcomes,
 * text or reason, into that string before comparing.
 */
#include "live/ax25.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/live/frames.h"

namespace vesk {
namespace {

using namespace std::string_literals;

struct MonitorCase {
  const char* name;
  // Raw bytes, which may include zero bytes; a literal holding one needs the s suffix, or it would
  // be cut there.
  std::string frame;
  std::string expected;  // the text, or "!reason" when the frame is dropped
};

// Works on its own copy of the frame and needs `at` to lie inside it. An address takes seven
// bytes, so 0 to 6 are the destination, 7 to 13 the source and 14 to 20 the first digipeater.
// Callsign characters sit shifted left by one bit: 'v' << 1 at 7 puts 0xEC in the source's first
// letter.
std::string Replace(std::string bytes, std::size_t at, int byte) {
  bytes[at] = static_cast<char>(byte);
  return bytes;
}

// These strings must stay above the table, which copies them while it is initialised; globals in
// one source file are set up in order of definition.
const std::string kTelemetry = "T#001,125,040,030,010,100,10100000";
const std::string kBadCall = "!callsign character other than A-Z and 0-9";
// Expected both for too many addresses and for a frame that runs out before an address has its end
// bit set, the empty frame included.
const std::string kNoEnd = "!address field does not end within 10 addresses";

// Nine digipeaters: one more address than the field may hold.
std::vector<std::string> Addresses(int digipeaters) {
  // Destination and source count towards the limit of 10: Addresses(8) gives 10 entries and is
  // accepted, Addresses(9) gives 11 and is dropped.
  std::vector<std::string> addresses = {"APRS", "VESK-1"};
  for (int i = 1; i <= digipeaters; ++i) addresses.push_back("DIGI" + std::to_string(i));
  return addresses;
}

const std::vector<MonitorCase> kCases = {
    {"no digipeater", Ax25Frame({"APRS", "VESK-1"}, kTelemetry), "VESK-1>APRS:" + kTelemetry},
    {"SSIDs 0 and 15", Ax25Frame({"APRS-15", "VESK"}, "x"), "VESK>APRS-15:x"},
    {"one repeated digipeater", Ax25Frame({"APRS", "VESK-1", "ARISS*"}, kTelemetry),
     "VESK-1>APRS,ARISS*:" + kTelemetry},
    {"star only after the last repeated one",
     Ax25Frame({"APRS", "VESK-1", "RELAY*", "WIDE2-1*", "WIDE3-3"}, "x"),
     "VESK-1>APRS,RELAY,WIDE2-1*,WIDE3-3:x"},
    {"no digipeater repeated", Ax25Frame({"APRS", "VESK-1", "WIDE1-1", "WIDE2-2"}, "x"),
     "VESK-1>APRS,WIDE1-1,WIDE2-2:x"},
    {"H bit on source and destination is not a star", Ax25Frame({"APRS*", "VESK-1*"}, "x"),
     "VESK-1>APRS:x"},
    {"eight digipeaters", Ax25Frame(Addresses(8), "x"),
     "VESK-1>APRS,DIGI1,DIGI2,DIGI3,DIGI4,DIGI5,DIGI6,DIGI7,DIGI8:x"},
    {"six-letter callsign with digits", Ax25Frame({"APDW16", "AB1CDE-7"}, "x"),
     "AB1CDE-7>APDW16:x"},
    {"reserved bits clear are ignored",
     Replace(Ax25Frame({"APRS", "VESK"}, "x"), 13, static_cast<char>(0x01)), "VESK>APRS:x"},
    {"control 0x13 with the poll bit", Ax25Frame({"APRS", "VESK"}, "x", 0x13), "VESK>APRS:x"},
    {"empty information", Ax25Frame({"APRS", "VESK"}, ""), "VESK>APRS:"},
    {"cut at the first LF", Ax25Frame({"APRS", "VESK"}, "T#1\nmore\r"), "VESK>APRS:T#1"},
    {"cut at the first CR", Ax25Frame({"APRS", "VESK"}, "T#1\r\nmore"), "VESK>APRS:T#1"},
    {"control bytes and DEL in hex", Ax25Frame({"APRS", "VESK"}, "a\x00\x01\x1F\x7F\tb"s),
     "VESK>APRS:a<0x00><0x01><0x1f><0x7f><0x09>b"},
    {"bytes from 0x80 kept", Ax25Frame({"APRS", "VESK"}, "\x80\xB0\xFF"s),
     "VESK>APRS:\x80\xB0\xFF"s},
    {"nine digipeaters", Ax25Frame(Addresses(9), "x"), kNoEnd},
    {"address field never ends", Replace(Ax25Frame({"APRS", "VESK"}, "xxxxxxxxxxxxxxx"), 13, 0x60),
     kNoEnd},
    {"frame shorter than one address", "\x82\xA0"s, kNoEnd},
    {"empty frame", "", kNoEnd},
    {"one address", Ax25Address("VESK", true) + "\x03\xF0x", "!fewer than 2 addresses"},
    {"lower-case callsign", Replace(Ax25Frame({"APRS", "VESK"}, "x"), 7, 'v' << 1), kBadCall},
    {"punctuation in a callsign", Replace(Ax25Frame({"APRS", "VESK"}, "x"), 1, '-' << 1), kBadCall},
    {"blank inside a callsign", Replace(Ax25Frame({"APRS", "VESK"}, "x"), 8, ' ' << 1), kBadCall},
    {"callsign of blanks only", Ax25Frame({"APRS", ""}, "x"), kBadCall},
    {"bit 0 set in a callsign byte",
     Replace(Ax25Frame({"APRS", "VESK", "DIGI"}, "x"), 15, ('I' << 1) | 1), kBadCall},
    {"bad digipeater callsign", Replace(Ax25Frame({"APRS", "VESK", "DIGI"}, "x"), 14, '#' << 1),
     kBadCall},
    {"no control", Ax25Address("APRS", false) + Ax25Address("VESK", true),
     "!no room for control and PID"},
    {"no PID", Ax25Address("APRS", false) + Ax25Address("VESK", true) + "\x03",
     "!no room for control and PID"},
    {"I frame", Ax25Frame({"APRS", "VESK"}, "x", 0x00), "!not a UI frame"},
    {"S frame", Ax25Frame({"APRS", "VESK"}, "x", 0x01), "!not a UI frame"},
    {"SABM", Ax25Frame({"APRS", "VESK"}, "x", 0x2F), "!not a UI frame"},
    {"PID without layer 3", Ax25Frame({"APRS", "VESK"}, "x", 0x03, '\xCF'),
     "!not an APRS frame (PID not 0xF0)"},
};

TEST(MonitorText, ConversionTable) {
  for (const MonitorCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Fresh for each row, so a reason left by an earlier frame cannot satisfy a later one.
    std::string reason;
    const std::optional<std::string> text = MonitorText(c.frame, reason);
    // The "!" makes a frame wrongly kept or wrongly dropped show up as a plain string difference,
    // and EXPECT lets the remaining rows run.
    EXPECT_EQ(text ? *text : "!" + reason, c.expected);
  }
}

}  // namespace
}  // namespace vesk
