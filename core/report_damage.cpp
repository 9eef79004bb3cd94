#include "core/report_damage.h"

#include <array>
#include <bit>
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

// The 8 bytes at `text` as one word, in memory order.
std::uint64_t Word(const char* text) {
  std::uint64_t word = 0;
  std::memcpy(&word, text, sizeof word);
  return word;
}

// The same for 8 bytes written out, at compile time.
constexpr std::uint64_t Pattern(const char (&bytes)[9]) {
  std::array<char, 8> word{};
  for (std::size_t i = 0; i < word.size(); ++i) word[i] = bytes[i];
  return std::bit_cast<std::uint64_t>(word);
}

// Whether `reportText` has the layout of nearly every report and is sound:
// "T#abc,ddd,ddd,ddd,ddd,ddd,bbbbbbbb", then the end or a comma, with no comma in the label.
// Tested a word at a time, since every frame of a pass goes through it. Each byte is XORed with
// what it should be ('0' or ','), which leaves a digit its value and a comma zero; adding 0x76
// to a digit's byte (0x7F to a comma's) then sets its top bit exactly when the byte is too
// large, and a byte whose top bit was set already is caught by the OR. Only such a byte can
// carry into its neighbour, so a carry never hides a failure. The patterns are copied from
// byte strings, so the test holds in either byte order.
bool UsualAndSound(std::string_view reportText) {
  constexpr std::size_t kEnd = 6 + 4 * kChannelCount + 8;
  static_assert(kChannelCount == 5, "the channel fields are read as 2 + 2 + 1");
  if (reportText.size() < kEnd || (reportText.size() > kEnd && reportText[kEnd] != ',')) {
    return false;
  }
  const char* const text = reportText.data();
  for (std::size_t i = 0; i < 5; ++i) {
    if (text[i] == ',') return false;
  }
  if (text[5] != ',') return false;
  constexpr std::uint64_t kFields = Pattern("000,000,");
  constexpr std::uint64_t kTooLarge = Pattern("\x76\x76\x76\x7F\x76\x76\x76\x7F");
  constexpr std::uint64_t kFirstHalf = Pattern("\xFF\xFF\xFF\xFF\0\0\0\0");
  constexpr std::uint64_t kBits = Pattern("00000000");
  constexpr std::uint64_t kTop = 0x8080808080808080;
  constexpr std::uint64_t kLowBits = 0x0101010101010101;
  // The last channel field is the first half of its word; the bits that follow are tested on
  // their own.
  const std::uint64_t fields[3] = {Word(text + 6) ^ kFields, Word(text + 14) ^ kFields,
                                   (Word(text + 22) ^ kFields) & kFirstHalf};
  std::uint64_t bad = 0;
  for (const std::uint64_t t : fields) bad |= (t + kTooLarge) | t;
  return (bad & kTop) == 0 && (Word(text + 26) & ~kLowBits) == kBits;
}

}  // namespace

std::optional<ReportDamage> FindDamage(const TelemetryReport& report) {
  if (UsualAndSound(report.ReportText)) return std::nullopt;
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
  if (UsualAndSound(reportText)) return std::nullopt;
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
  // A control byte (a lone line feed in a log cut at carriage returns, say) is written as
  // \xNN, so that the message stays one line.
  text += '"';
  for (const char c : report.Field(damage.field)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      constexpr char kHex[] = "0123456789ABCDEF";
      text += "\\x";
      text += kHex[byte >> 4];
      text += kHex[byte & 0xF];
    } else {
      text += c;
    }
  }
  text += '"';
  return text;
}

}  // namespace vesk
