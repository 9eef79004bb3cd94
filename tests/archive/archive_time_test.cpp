/*
 * Turns text into instants and checks the results against tables: a zone offset becomes minutes, a
 * heard time plus that zone becomes a UTC instant or nothing, and a range bound is read as a day
 * or an instant. The cases share no state, and nullopt marks refused input in each table. The
 * digest of a line is pinned to SHA-256 separately, compared as lowercase hex.
 */
#include "archive/archive_time.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "archive/line_digest.h"

namespace vesk {
namespace {

TEST(ClockZoneTest, ReadsTheOffsetsALineCanGive) {
  struct Case {
    const char* text;
    std::optional<int> minutes;
  };
  // The sign covers hours and minutes together: "-0530" is -(5 * 60 + 30) = -330. Hours stop at 23
  // and minutes at 59.
  const Case cases[] = {
      {"+02:00", 120},
      {"+0200", 120},
      {"-05:00", -300},
      {"-0530", -330},
      {"Z", 0},
      {"+00:00", 0},
      {"+23:59", 23 * 60 + 59},
      {"+24:00", std::nullopt},
      {"+02:60", std::nullopt},
      {"02:00", std::nullopt},
      {"+2:00", std::nullopt},
      {"+02:00 ", std::nullopt},
      {"+02-00", std::nullopt},
      {"", std::nullopt},
      {"UTC", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseClockZone(c.text), c.minutes);
  }
}

TEST(ClockZoneTest, AFrameIsKeptAtAnInstantOrNotAtAll) {
  const HeardTime instant = LeadingHeardTime("2026-12-01T12:00:00Z x");
  const HeardTime clock = LeadingHeardTime("2026-12-01 14:00:00.250 x");
  EXPECT_EQ(ArchiveInstant(instant, std::nullopt), instant);
  EXPECT_EQ(ArchiveInstant(instant, 120), instant);  // a line's own zone wins
  EXPECT_EQ(ArchiveInstant(clock, std::nullopt), std::nullopt);
  EXPECT_EQ(ArchiveInstant(HeardTime(), 120), std::nullopt);
  // 14:00:00.250 on a clock 120 minutes ahead of UTC is 12:00:00.250Z; the milliseconds survive
  // the shift.
  const std::optional<HeardTime> kept = ArchiveInstant(clock, 120);
  ASSERT_TRUE(kept);
  EXPECT_EQ(HeardTimeText(*kept), "2026-12-01T12:00:00.250Z");
}

TEST(RangeTimeTest, TakesADayOrAnInstant) {
  const std::int64_t noon = LeadingHeardTime("2026-12-01T12:00:00Z").Milliseconds();
  const std::int64_t midnight = LeadingHeardTime("2026-12-01T00:00:00Z").Milliseconds();
  struct Case {
    const char* text;
    std::optional<std::int64_t> ms;
  };
  // A bare day means its UTC midnight. 2026 is no leap year, so February 29 is refused, as is
  // trailing text, which LeadingHeardTime accepts.
  const Case cases[] = {
      {"2026-12-01", midnight},
      {"2026-12-01T12:00:00Z", noon},
      {"2026-12-01 14:00:00+02:00", noon},
      {"2026-12-01T12:00:00.000Z", noon},
      {"2026-12-01T12:00:00", std::nullopt},  // a clock time says no instant
      {"2026-02-29", std::nullopt},
      {"2026-12-01T12:00:00Z x", std::nullopt},
      {"2026-12-1", std::nullopt},
      {"yesterday", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseRangeTime(c.text), c.ms);
  }
}

std::string Hex(const LineDigest& digest) {
  std::string text;
  char byte[3];
  for (const std::uint8_t b : digest) {
    // The zero padding keeps two digits per byte: 0x01 gives "01", so 32 bytes make 64 digits.
    std::snprintf(byte, sizeof byte, "%02x", b);
    text += byte;
  }
  return text;
}

// The standard's own test vectors.
TEST(LineDigestTest, IsSha256) {
  EXPECT_EQ(Hex(DigestOfLine("")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Hex(DigestOfLine("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // These 56 bytes plus SHA-256's 9 bytes of minimum padding exceed one 64-byte block, so a second
  // block is hashed.
  EXPECT_EQ(Hex(DigestOfLine("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

}  // namespace
}  // namespace vesk
