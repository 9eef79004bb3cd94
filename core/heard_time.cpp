#include "core/heard_time.h"

#include <array>
#include <cstring>

namespace vesk {
namespace {

constexpr std::int64_t kMsPerSecond = 1000;
constexpr std::int64_t kMsPerMinute = 60 * kMsPerSecond;
constexpr std::int64_t kMsPerHour = 60 * kMsPerMinute;
constexpr std::int64_t kMsPerDay = 24 * kMsPerHour;

// The value of the two digits at `p`, or -1 when either is no digit.
int TwoDigits(const char* p) {
  const auto high = static_cast<unsigned char>(p[0] - '0');
  const auto low = static_cast<unsigned char>(p[1] - '0');
  return high > 9 || low > 9 ? -1 : high * 10 + low;
}

constexpr bool LeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, counted in 400-year eras
// that start on 1 March so that the leap day ends the year (H. Hinnant's days_from_civil).
constexpr std::int64_t DaysFromCivil(int year, int month, int day) {
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yearOfEra = y - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

struct Civil {
  std::int64_t year;
  int month;
  int day;
};

// The inverse of DaysFromCivil.
Civil CivilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The first and last milliseconds of the years 0000 to 9999, the range the shown form holds.
constexpr std::int64_t kEarliest = DaysFromCivil(0, 1, 1) * kMsPerDay;
constexpr std::int64_t kLatest = DaysFromCivil(10000, 1, 1) * kMsPerDay - 1;

// `value` in decimal, with leading zeros up to `width` digits.
void AppendDigits(std::string& text, std::uint64_t value, int width) {
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 || n < width);
  while (n > 0) text += digits[--n];
}

}  // namespace

HeardTime LeadingHeardTime(std::string_view line) {
  // Most lines of a log start with a letter; they cost one comparison.
  if (line.empty() || static_cast<unsigned char>(line[0] - '0') > 9) return {};
  if (line.size() < 19) return {};
  const char* p = line.data();
  // The lines of a log share their date and minute with the lines around them, so the last
  // "YYYY-MM-DD HH:MM" read is kept with its milliseconds, and most lines only compare its 16
  // bytes. Per thread, so that the function stays pure to its callers.
  struct LastMinute {
    std::array<char, 16> text{};
    std::int64_t milliseconds = 0;
    bool valid = false;
  };
  thread_local LastMinute last;
  std::int64_t minuteMs = 0;
  if (last.valid && std::memcmp(p, last.text.data(), last.text.size()) == 0) {
    // The usual time of a receiver's log, "...:SSZ" and a blank or the line's end, in the minute
    // just read: only the seconds are left. A valid minute plus 0 to 59 seconds stays in the
    // years the shown form holds, so the range check below cannot fail.
    const std::size_t size = line.size();
    if (size >= 20 && p[16] == ':' && p[19] == 'Z' && (size == 20 || p[20] == ' ')) {
      const int second = TwoDigits(p + 17);
      if (second >= 0 && second <= 59) {
        return HeardTime::At(last.milliseconds + second * kMsPerSecond, true, false);
      }
    }
    minuteMs = last.milliseconds;
  } else {
    const int century = TwoDigits(p);
    const int yearInCentury = TwoDigits(p + 2);
    const int month = TwoDigits(p + 5);
    const int day = TwoDigits(p + 8);
    const int hour = TwoDigits(p + 11);
    const int minute = TwoDigits(p + 14);
    if (century < 0 || yearInCentury < 0 || p[4] != '-' || p[7] != '-' ||
        (p[10] != 'T' && p[10] != ' ') || p[13] != ':') {
      return {};
    }
    const int year = century * 100 + yearInCentury;
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59) {
      return {};
    }
    minuteMs =
        DaysFromCivil(year, month, day) * kMsPerDay + hour * kMsPerHour + minute * kMsPerMinute;
    std::memcpy(last.text.data(), p, last.text.size());
    last.milliseconds = minuteMs;
    last.valid = true;
  }
  const int second = TwoDigits(p + 17);
  if (p[16] != ':' || second < 0 || second > 59) return {};

  std::size_t i = 19;
  const std::size_t size = line.size();
  std::int64_t milliseconds = 0;
  bool fraction = false;
  if (i < size && line[i] == '.') {
    ++i;
    const std::size_t first = i;
    std::int64_t scale = 100;
    for (; i < size && static_cast<unsigned char>(line[i] - '0') <= 9; ++i) {
      milliseconds += (line[i] - '0') * scale;  // digits past the third add 0: cut, not rounded
      scale /= 10;
    }
    if (i == first) return {};
    fraction = true;
  }

  bool instant = false;
  std::int64_t offset = 0;  // the zone's distance ahead of UTC
  if (i < size && line[i] == 'Z') {
    instant = true;
    ++i;
  } else if (i < size && (line[i] == '+' || line[i] == '-')) {
    const bool behind = line[i] == '-';
    const bool colon = i + 3 < size && line[i + 3] == ':';
    const std::size_t end = i + (colon ? 6 : 5);
    if (end > size) return {};
    const int zoneHours = TwoDigits(p + i + 1);
    const int zoneMinutes = TwoDigits(p + i + (colon ? 4 : 3));
    if (zoneHours < 0 || zoneHours > 23 || zoneMinutes < 0 || zoneMinutes > 59) return {};
    offset = zoneHours * kMsPerHour + zoneMinutes * kMsPerMinute;
    if (behind) offset = -offset;
    instant = true;
    i = end;
  }
  if (i < size && line[i] != ' ') return {};

  milliseconds += minuteMs + second * kMsPerSecond - offset;
  if (milliseconds < kEarliest || milliseconds > kLatest) return {};
  return HeardTime::At(milliseconds, instant, fraction);
}

std::string HeardTimeText(HeardTime time) {
  std::string text;
  AppendHeardTimeText(text, time);
  return text;
}

void AppendHeardTimeText(std::string& text, HeardTime time) {
  if (!time.Known()) return;
  const std::int64_t ms = time.Milliseconds();
  // Floor division, so that times before 1970 fall on the right day.
  std::int64_t days = ms / kMsPerDay;
  std::int64_t ofDay = ms % kMsPerDay;
  if (ofDay < 0) {
    ofDay += kMsPerDay;
    --days;
  }
  const Civil date = CivilFromDays(days);
  const auto clock = static_cast<int>(ofDay);
  // Written into a fixed buffer and appended at once: a CSV row takes one per frame.
  char out[] = "0000-00-00T00:00:00.000Z";
  auto put = [&out](int at, int value, int width) {
    for (int i = at + width - 1; i >= at; --i, value /= 10)
      out[i] = static_cast<char>('0' + value % 10);
  };
  put(0, static_cast<int>(date.year), 4);
  put(5, date.month, 2);
  put(8, date.day, 2);
  put(11, clock / static_cast<int>(kMsPerHour), 2);
  put(14, clock / static_cast<int>(kMsPerMinute) % 60, 2);
  put(17, clock / static_cast<int>(kMsPerSecond) % 60, 2);
  std::size_t size = 19;
  if (time.HasFraction()) {
    put(20, clock % static_cast<int>(kMsPerSecond), 3);
    size = 23;
  }
  if (time.Instant()) out[size++] = 'Z';
  text.append(out, size);
}

std::optional<std::int64_t> SpanMilliseconds(HeardTime from, HeardTime to) {
  if (!from.Known() || !to.Known() || from.Instant() != to.Instant()) return std::nullopt;
  return to.Milliseconds() - from.Milliseconds();
}

std::string SpanText(std::int64_t milliseconds) {
  std::string text;
  if (milliseconds < 0) text += '-';
  const std::uint64_t magnitude = milliseconds < 0 ? 0 - static_cast<std::uint64_t>(milliseconds)
                                                   : static_cast<std::uint64_t>(milliseconds);
  const std::uint64_t seconds = magnitude / kMsPerSecond;
  const std::uint64_t days = seconds / 86400;
  if (days > 0) {
    AppendDigits(text, days, 1);
    text += " d ";
  }
  AppendDigits(text, seconds / 3600 % 24, 2);
  text += ':';
  AppendDigits(text, seconds / 60 % 60, 2);
  text += ':';
  AppendDigits(text, seconds % 60, 2);
  return text;
}

}  // namespace vesk
