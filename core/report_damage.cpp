#include "core/report_damage.h"

#include <cstdint>
#include <cstring>

namespace vesk {
namespace {

bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

// The digits from `i` on; returns where they end.
std::size_t SkipDigits(std::string_view text, std::size_t i) {
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i;
}

}  // namespace

bool IsPlainNumber(std::string_view field) {
  std::size_t i = !field.empty() && (field[0] == '+' || field[0] == '-') ? 1 : 0;
  const std::size_t integerEnd = SkipDigits(field, i);
  if (integerEnd == i) return false;
  if (integerEnd == field.size()) return true;
  if (field[integerEnd] != '.') return false;
  const std::size_t fractionEnd = SkipDigits(field, integerEnd + 1);
  return fractionEnd > integerEnd + 1 && fractionEnd == field.size();
}

bool IsStatusBitsField(std::string_view field) {
  if (field.size() != 8) return false;
  for (const char c : field) {
    if (c != '0' && c != '1') return false;
  }
  return true;
}

namespace {

// Whether the report has the layout of nearly every one: five fields of three digits and eight
// bits. Tested without a branch per byte, since every frame of a pass goes through it.
bool UsualAndSound(const TelemetryReport& report) {
  if (report.FieldCount() != TelemetryReport::kUsedFields) return false;
  unsigned bad = 0;
  for (std::size_t ch = 0; ch < kChannelCount; ++ch) {
    const std::string_view field = report.ChannelField(ch);
    if (field.size() != 3) return false;
    bad |= static_cast<unsigned char>(field[0] - '0') > 9;
    bad |= static_cast<unsigned char>(field[1] - '0') > 9;
    bad |= static_cast<unsigned char>(field[2] - '0') > 9;
  }
  const std::string_view bits = report.StatusBits();
  if (bits.size() != 8) return false;
  std::uint64_t word = 0;
  std::memcpy(&word, bits.data(), 8);
  // Every byte '0' (0x30) or '1' (0x31): all but the lowest bit of each byte are those of 0x30.
  return bad == 0 && (word & 0xFEFEFEFEFEFEFEFE) == 0x3030303030303030;
}

}  // namespace

std::optional<ReportDamage> FindDamage(const TelemetryReport& report) {
  if (UsualAndSound(report)) return std::nullopt;
  constexpr std::size_t kBits = kChannelCount + 1;
  for (std::size_t field = 1; field <= kBits; ++field) {
    if (field >= report.FieldCount()) return ReportDamage{field, true};
    const std::string_view text = report.Field(field);
    if (field == kBits ? !IsStatusBitsField(text) : !IsPlainNumber(text)) {
      return ReportDamage{field, false};
    }
  }
  return std::nullopt;
}

std::optional<ReportDamage> FindDamage(std::string_view reportText) {
  TelemetryReport report;
  report.Assign(reportText);
  return FindDamage(report);
}

std::string DamageText(const ReportDamage& damage, const TelemetryReport& report,
                       const ChannelTable& channels) {
  std::string text;
  if (damage.IsStatusBits()) {
    text = "status bits are ";
  } else {
    const std::string& name = channels[damage.field - 1].Name;
    text.assign(name, 0, name.find_last_not_of(' ') + 1);
    text += " is ";
  }
  if (damage.missing) return text + "missing";
  text += '"';
  text += report.Field(damage.field);
  text += '"';
  return text;
}

}  // namespace vesk
