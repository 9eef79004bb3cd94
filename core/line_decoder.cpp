#include "core/line_decoder.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/heard_time.h"
#include "core/number_text.h"

namespace vesk {

namespace {

// The `size` (4 or 8) bytes at `p` as one number, the first byte in the lowest place.
std::uint64_t LoadBytes(const char* p, std::size_t size) {
  std::uint64_t word = 0;
  std::memcpy(&word, p, size);
  if constexpr (std::endian::native == std::endian::big) {
    word = __builtin_bswap64(word);  // the bytes copied stood in the high places
  }
  return word;
}

// Reads the `n` (1 or 2) fields "ddd," in the low 4 * n bytes of `word` (from LoadBytes) into
// `numbers`; false when a byte is no digit where a digit belongs, or no comma where the comma
// does. Each byte is XORed with what it should be ('0' or ','), which leaves a digit its
// value and a comma zero; adding 0x76 to a digit's byte (0x7F to a comma's) then sets its top
// bit exactly when the byte is too large, and a byte whose top bit was set already is caught
// by the OR. Only such a byte can carry into the next one, so a carry never hides a failure.
bool ThreeDigitFields(std::uint64_t word, int n, double* numbers) {
  constexpr std::uint64_t kExpected = 0x2C303030;  // "000,", the first byte lowest
  constexpr std::uint64_t kTooLarge = 0x7F767676;
  constexpr std::uint64_t kTop = 0x80808080;
  const int shift = n == 2 ? 32 : 0;
  const std::uint64_t t = word ^ (kExpected | kExpected << shift);
  if (((t + (kTooLarge | kTooLarge << shift)) | t) & (kTop | kTop << shift)) return false;
  for (int i = 0; i < n; ++i) {
    const std::uint64_t field = t >> (32 * i);
    numbers[i] =
        static_cast<double>((field & 0xFF) * 100 + (field >> 8 & 0xFF) * 10 + (field >> 16 & 0xFF));
  }
  return true;
}

}  // namespace

bool TelemetryReport::AssignUsual(std::string_view reportText) {
  // The layout of nearly every report: a label of five characters, then five fields of three
  // digits, each followed by its comma: "T#123,125,040,030,010,100,". Only the status bits
  // are left to be cut.
  constexpr std::size_t kBits = 6 + 4 * kChannelCount;
  static_assert(kChannelCount == 5, "the channel fields are read as 2 + 2 + 1");
  if (reportText.size() < kBits || reportText[5] != ',') return false;
  const char* const text = reportText.data();
  for (std::size_t i = 0; i < 5; ++i) {
    if (text[i] == ',') return false;
  }
  if (!ThreeDigitFields(LoadBytes(text + 6, 8), 2, &numbers_[0]) ||
      !ThreeDigitFields(LoadBytes(text + 14, 8), 2, &numbers_[2]) ||
      !ThreeDigitFields(LoadBytes(text + 22, 4), 1, &numbers_[4])) {
    return false;  // the numbers written so far are written again by Assign
  }
  fields_[0] = {0, 5};
  for (std::size_t ch = 0; ch < kChannelCount; ++ch) fields_[ch + 1] = {6 + 4 * ch, 3};
  // The bits are short and end the line as a rule: a plain loop finds their end sooner than
  // a call of memchr.
  const char* const bits = text + kBits;
  const char* const bitsEnd = std::find(bits, text + reportText.size(), ',');
  fields_[kUsedFields - 1] = {kBits, static_cast<std::size_t>(bitsEnd - bits)};
  fieldCount_ = kUsedFields;
  return true;
}

bool TelemetryReport::Assign(std::string_view reportText) {
  ReportText = reportText;
  if (AssignUsual(reportText)) return true;
  fieldCount_ = 0;
  std::size_t i = 0;
  while (fieldCount_ < kUsedFields) {
    // One pass over the bytes cuts the fields and reads the digits on the way. A channel field
    // of plain digits, as almost every one is, then needs no second reading: LeadingNumber of
    // at most 15 digits that a comma or the end follows is exactly their integer, which a
    // double holds exactly. Any other field is read by LeadingNumber itself.
    const std::size_t begin = i;
    std::uint64_t digits = 0;
    bool plain = true;
    for (; i < reportText.size() && reportText[i] != ','; ++i) {
      const auto digit = static_cast<unsigned char>(reportText[i] - '0');
      plain = plain && digit <= 9;
      digits = digits * 10 + digit;  // wraps harmlessly on a long field, which is not plain
    }
    const std::size_t length = i - begin;
    const std::size_t index = fieldCount_++;
    fields_[index] = {begin, length};
    if (index >= 1 && index <= kChannelCount) {
      numbers_[index - 1] = plain && length > 0 && length <= 15
                                ? static_cast<double>(digits)
                                : LeadingNumber(reportText.substr(begin, length));
    }
    if (i == reportText.size()) break;
    ++i;  // past the comma
  }
  // A channel field past the last one is empty, and reads as 0.
  for (std::size_t index = fieldCount_; index <= kChannelCount; ++index) {
    if (index >= 1) numbers_[index - 1] = 0;
  }
  return fieldCount_ == kUsedFields;
}

std::string_view ReasonText(ReportError error) {
  switch (error) {
    case ReportError::kNoLabel:
      return "no \"T#\" in the line";
    case ReportError::kNoComma:
      return "no comma after the sequence characters";
    case ReportError::kTooFewFields:
      return "fewer than seven fields";
    case ReportError::kSequenceOutOfRange:
      return "sequence number outside 0 to 999";
    case ReportError::kValueOutOfRange:
      return "value out of range";
    case ReportError::kCountsOutOfRange:
      return "temperature counts outside -32768 to 32767";
  }
  return "unknown";
}

bool IsTagged(std::string_view line) { return line.find("VESK") != std::string_view::npos; }

float TempFromCounts(std::int16_t counts) {
  // Left to right, each product formed from the left, in double precision; the build turns
  // off floating-point contraction so that no fused multiply-add changes the last bit.
  const double c = counts;
  const double t = 9e-6 * c * c * c - 0.0031 * c * c + 0.7019 * c - 33.024;
  return static_cast<float>(t);
}

std::optional<std::int16_t> TemperatureCounts(std::string_view field) {
  return TemperatureCounts(LeadingNumber(field));
}

std::optional<std::int16_t> TemperatureCounts(double number) {
  // The default rounding mode, which the program never changes, rounds halves to even.
  const double counts = std::nearbyint(number);
  if (!(counts >= std::numeric_limits<std::int16_t>::min() &&
        counts <= std::numeric_limits<std::int16_t>::max())) {
    return std::nullopt;
  }
  return static_cast<std::int16_t>(counts);
}

float StoredTemperature(std::int16_t counts) {
  // The curve value as its "##.##" text shows it. The text is read back with the mark it was
  // written with, so the result depends on the counts alone; it is worked out once per count
  // value, since formatting and reading back costs more than the rest of a report's decoding.
  static std::array<float, 65536> known;
  static std::bitset<65536> done;
  const auto index = static_cast<std::size_t>(counts + 32768);
  if (!done[index]) {
    known[index] =
        static_cast<float>(RegionalNumber(HundredthsText(TempFromCounts(counts), '.'), '.'));
    done[index] = true;
  }
  return known[index];
}

double LinearValue(const Conversion& conversion, std::string_view field) {
  return LinearValue(conversion, LeadingNumber(field));
}

double LinearValue(const Conversion& conversion, double number) {
  // A multiplication or division by 1 is exact, so each channel gets exactly the one operation
  // its conversion names; one by 1 is left out, which gives the same bits without the cost
  // of a division.
  double value = number;
  if (conversion.multiply != 1) value *= conversion.multiply;
  if (conversion.divide != 1) value /= conversion.divide;
  return value;
}

namespace {

// `value` narrowed to single precision, or nothing when it would not be finite there.
// Checked before the conversion, which is undefined for values beyond the float range.
std::optional<float> ToSingle(double value) {
  // Doubles below FLT_MAX plus half an ulp round to FLT_MAX; from there on they round to inf.
  constexpr double kLimit = 0x1.ffffffp+127;
  if (!(std::fabs(value) < kLimit)) return std::nullopt;
  return static_cast<float>(value);
}

// `to` becomes `text`. A slot's next report is mostly as long as its last one, and copying it
// over the old bytes costs a fraction of a general assignment.
void CopyInto(std::string& to, std::string_view text) {
  if (to.size() == text.size()) {
    std::copy(text.begin(), text.end(), to.begin());
  } else {
    to.assign(text);
  }
}

}  // namespace

FrameRecord* DecodeReportInto(DecoderSession& session, std::string_view line,
                              TelemetryReport& report, ReportError* why) {
  auto fail = [why](ReportError error) -> FrameRecord* {
    if (why) *why = error;
    return nullptr;
  };

  const std::size_t pos = line.find("T#");
  if (pos == std::string_view::npos) return fail(ReportError::kNoLabel);
  // Exactly three characters between "T#" and the comma; they are not examined here.
  if (pos + 5 >= line.size() || line[pos + 5] != ',') return fail(ReportError::kNoComma);

  // Every check happens before the first write, so a rejected report leaves no trace.
  if (!report.Assign(line.substr(pos))) return fail(ReportError::kTooFewFields);

  const std::int64_t seq = SequenceNumber(report.Field(0));
  if (seq < 0 || seq >= kFrameSlots) return fail(ReportError::kSequenceOutOfRange);

  std::array<float, kChannelCount> values;
  for (std::size_t ch = 0; ch < values.size(); ++ch) {
    const Conversion& conversion = session.channels[ch].conversion;
    const double number = report.ChannelNumber(ch);
    if (conversion.kind == Conversion::Kind::kTemperature) {
      const std::optional<std::int16_t> counts = TemperatureCounts(number);
      if (!counts) return fail(ReportError::kCountsOutOfRange);
      values[ch] = StoredTemperature(*counts);
    } else {
      const std::optional<float> value = ToSingle(LinearValue(conversion, number));
      if (!value) return fail(ReportError::kValueOutOfRange);
      values[ch] = *value;
    }
  }

  FrameRecord& slot = session.frames[static_cast<std::size_t>(seq)];
  CopyInto(slot.Text, report.ReportText);
  // From here on the report views the slot's copy, whose fields stand where the line's did:
  // the line may be gone while the report is still in use.
  report.ReportText = slot.Text;
  session.frameList.Append(report.Label(), LeadingHeardTime(line));
  slot.Values = values;
  CopyInto(slot.StatusBits, report.StatusBits());
  return &slot;
}

std::optional<TelemetryReport> DecodeReport(DecoderSession& session, std::string_view line,
                                            ReportError* why) {
  TelemetryReport report;
  if (DecodeReportInto(session, line, report, why) == nullptr) return std::nullopt;
  return report;
}

}  // namespace vesk
