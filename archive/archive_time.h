#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/heard_time.h"

namespace vesk {

// A receiver clock's fixed offset from UTC, in minutes east: "+02:00" and "+0200" give 120,
// "-05:00" and "-0500" give -300, "Z", "+00:00" give 0. Hours 00 to 23, minutes 00 to 59; any
// other text gives none.
[[nodiscard]] std::optional<int> ParseClockZone(std::string_view text);

// The instant a frame is kept at: its own when its line gave one; a clock time taken in the
// receiver's `clockZone` (minutes east) when one is given; none otherwise, and none for a
// frame without a time. Nothing is kept on a guess.
[[nodiscard]] std::optional<HeardTime> ArchiveInstant(HeardTime heard,
                                                      std::optional<int> clockZone);

// A bound of a time range: "YYYY-MM-DD" (that day's 00:00:00 UTC) or an instant in one of the
// forms a frame's line starts with ("2026-12-01T12:00:00Z", "2026-12-01 14:00:00+02:00"), in
// milliseconds since 1970-01-01T00:00:00Z. A time without a zone, a day that does not exist
// and anything after the time give none.
[[nodiscard]] std::optional<std::int64_t> ParseRangeTime(std::string_view text);

}  // namespace vesk
