/*
 * Turns the text of zones and range bounds into numbers, and clock times into UTC instants, giving
 * none wherever the input leaves doubt.
 */
#include "archive/archive_time.h"

#include <string>

namespace vesk {
namespace {

// Exactly two digits at `at`, from 0 to `limit`; text that ends too soon gives none.
std::optional<int> TwoDigits(std::string_view text, std::size_t at, int limit) {
  if (at + 2 > text.size()) return std::nullopt;
  const int high = text[at] - '0';
  const int low = text[at + 1] - '0';
  if (high < 0 || high > 9 || low < 0 || low > 9) return std::nullopt;
  const int value = high * 10 + low;
  return value <= limit ? std::optional<int>(value) : std::nullopt;
}

}  // namespace

std::optional<int> ParseClockZone(std::string_view text) {
  if (text == "Z") return 0;
  if (text.size() != 5 && text.size() != 6) return std::nullopt;
  if (text[0] != '+' && text[0] != '-') return std::nullopt;
  if (text.size() == 6 && text[3] != ':') return std::nullopt;
  const auto hours = TwoDigits(text, 1, 23);
  // Counting from the end finds the minutes with or without the colon: "+0530" and "+05:30" both
  // give 330.
  const auto minutes = TwoDigits(text, text.size() - 2, 59);
  if (!hours || !minutes) return std::nullopt;
  const int offset = *hours * 60 + *minutes;
  return text[0] == '-' ? -offset : offset;
}

std::optional<HeardTime> ArchiveInstant(HeardTime heard, std::optional<int> clockZone) {
  if (!heard.Known()) return std::nullopt;
  if (heard.Instant()) return heard;
  if (!clockZone) return std::nullopt;
  // Zones count east of UTC, so the offset is taken away: 14:00 at +120 becomes 12:00 UTC.
  return HeardTime::At(heard.Milliseconds() - std::int64_t{*clockZone} * 60000, true,
                       heard.HasFraction());
}

std::optional<std::int64_t> ParseRangeTime(std::string_view text) {
  // The date alone is read as the day's first instant.
  const std::string whole =
      text.size() == 10 ? std::string(text) + "T00:00:00Z" : std::string(text);
  // The blank that may stand between date and time is the only one.
  if (whole.find(' ', 11) != std::string::npos) return std::nullopt;
  const HeardTime time = LeadingHeardTime(whole);
  // A time without a zone is known but no instant, so it is refused as well.
  if (!time.Known() || !time.Instant()) return std::nullopt;
  return time.Milliseconds();
}

}  // namespace vesk
