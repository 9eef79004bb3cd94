#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vesk {

// When a frame was heard, read from the start of its line: either an instant (the line gave a
// zone; held in UTC) or the receiver's clock as written (no zone), or no time at all. Held in
// 8 bytes so that every list entry can keep one: bit 0 says a time is known, bit 1 that it is
// an instant, bit 2 that the line gave a fraction of a second; bits 3 to 63 hold the signed
// milliseconds since 1970-01-01T00:00:00. A default HeardTime is no time.
class HeardTime {
 public:
  constexpr HeardTime() = default;

  // A known time of `milliseconds` since 1970-01-01T00:00:00 (UTC when `instant`, on the
  // receiver's clock otherwise); `fraction` says the fraction of a second is shown. The shown
  // form holds the years 0000 to 9999 only, the times LeadingHeardTime gives.
  [[nodiscard]] static constexpr HeardTime At(std::int64_t milliseconds, bool instant,
                                              bool fraction) {
    HeardTime time;
    time.bits_ = static_cast<std::uint64_t>(milliseconds) << kFlagBits | kKnown |
                 (instant ? kInstant : 0) | (fraction ? kFraction : 0);
    return time;
  }

  [[nodiscard]] constexpr bool Known() const { return (bits_ & kKnown) != 0; }
  [[nodiscard]] constexpr bool Instant() const { return (bits_ & kInstant) != 0; }
  [[nodiscard]] constexpr bool HasFraction() const { return (bits_ & kFraction) != 0; }
  // Milliseconds since 1970-01-01T00:00:00; 0 for no time.
  [[nodiscard]] constexpr std::int64_t Milliseconds() const {
    return static_cast<std::int64_t>(bits_) >> kFlagBits;
  }

  friend constexpr bool operator==(HeardTime, HeardTime) = default;

 private:
  static constexpr int kFlagBits = 3;
  static constexpr std::uint64_t kKnown = 1;
  static constexpr std::uint64_t kInstant = 2;
  static constexpr std::uint64_t kFraction = 4;
  std::uint64_t bits_ = 0;
};
static_assert(sizeof(HeardTime) == 8, "a list entry keeps its time in 8 bytes");

// The time at the start of `line`, in exactly these forms and no others:
//   YYYY-MM-DD, then "T" or one blank, then HH:MM:SS with seconds required,
//   then optionally "." and one or more digits (cut, not rounded, to milliseconds),
//   then optionally a zone with no blank before it: "Z", "+HH:MM", "+HHMM", "-HH:MM", "-HHMM",
//   then a blank or the end of the line.
// The date must exist (months 01-12, the days of that month, 29 February only in a leap year),
// hours 00-23, minutes and seconds 00-59, a zone's hours 00-23 and minutes 00-59.
// "2026-12-24T09:47:12Z" and "2026-12-24 09:47:12.250 VESK..." give a time;
// "2026-12-24 09:47 VESK", "2026-02-29 10:00:00", "24.12.2026 09:47:12", "x 2026-12-24..." give
// none. An instant whose UTC date falls outside the years 0000 to 9999 gives none, so that
// every time read can be shown. Reads only the time's own bytes and the one after them, and
// only the first byte when the line does not start with a digit.
[[nodiscard]] HeardTime LeadingHeardTime(std::string_view line);

// The shown form "YYYY-MM-DDTHH:MM:SS[.fff]Z": in UTC with "Z" for an instant, the clock as
// written without "Z" otherwise; ".fff" only when the line gave a fraction. Empty for no time.
[[nodiscard]] std::string HeardTimeText(HeardTime time);
// The same appended to `text`, for a row that is built in one buffer (a CSV row).
void AppendHeardTimeText(std::string& text, HeardTime time);

// `to` - `from` in milliseconds, when both are instants or both clock times; nothing when
// either is no time or one is an instant and the other a clock time.
[[nodiscard]] std::optional<std::int64_t> SpanMilliseconds(HeardTime from, HeardTime to);

// A span as "HH:MM:SS", from a whole day on "D d HH:MM:SS" ("1 d 02:03:04"), a part of a second
// cut off; a negative span (a clock set back) starts with "-".
[[nodiscard]] std::string SpanText(std::int64_t milliseconds);

}  // namespace vesk
