#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/channels.h"
#include "core/line_decoder.h"

namespace vesk {

// The first damaged field of a report: one whose text the decoder would still read as a value
// but that cannot have been sent as it stands.
struct ReportDamage {
  std::size_t field = 0;  // 1 to 5 a channel's field (channel field - 1), 6 the status bits
  bool missing = false;   // the report ends before this field

  [[nodiscard]] bool IsStatusBits() const { return field == kChannelCount + 1; }
  friend bool operator==(const ReportDamage&, const ReportDamage&) = default;
};

// Whether `field` is a plain decimal number, [+-]?[0-9]+(\.[0-9]+)? and nothing else:
// "125", "21.4", "-3", "+5" are; "13x", "x13", ".5", "5.", "1E5", " 5" and "" are not.
[[nodiscard]] bool IsPlainNumber(std::string_view field);

// Whether `field` is exactly eight characters "0" or "1".
[[nodiscard]] bool IsStatusBitsField(std::string_view field);

// The first of fields 1 to 6 of `report` that is damaged: a channel field that is not a plain
// number, or a status-bits field (cut at its comma, as the decoder cuts it) that is not eight
// bits. Fields after the status bits are not looked at. A field the report does not reach is
// damaged and missing. Nothing when every field is sound.
[[nodiscard]] std::optional<ReportDamage> FindDamage(const TelemetryReport& report);
// The same for a report text as a frame's slot keeps it (from its "T#" to the line's end).
[[nodiscard]] std::optional<ReportDamage> FindDamage(std::string_view reportText);

// What is wrong, as single-byte text: the channel's name without its padding and the field's
// text, `Bus Voltage is "13x"`, `status bits are "1010"`; `Load Current is missing`,
// `status bits are missing` for a field past the report's end. A control byte of the field is
// written as \xNN (`TX Temp is "1\x0A"`).
[[nodiscard]] std::string DamageText(const ReportDamage& damage, const TelemetryReport& report,
                                     const ChannelTable& channels);

}  // namespace vesk
