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

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kCommas = kOnes * ',';

// Whether a byte of `word` is zero: subtracting 1 from each byte sets the top bit of a zero
// byte, and of no byte whose top bit was clear before, unless a zero byte below borrowed from
// it, which needs a zero byte too.
constexpr bool HasZeroByte(std::uint64_t word) {
  return ((word - kOnes) & ~word & kOnes * 0x80) != 0;
}

// The first comma in [p, end), or `end`: eight bytes at a time, for status bits of eight.
const char* FindComma(const char* p, const char* end) {
  while (end - p >= 8 && !HasZeroByte(LoadBytes(p, 8) ^ kCommas)) p += 8;
  return std::find(p, end, ',');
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
  // No comma in the label's five bytes; the three above them are made non-zero.
  if (HasZeroByte((LoadBytes(text, 8) ^ kCommas) | 0xFFFFFFull << 40)) return false;
  if (!ThreeDigitFields(LoadBytes(text + 6, 8), 2, &numbers_[0]) ||
      !ThreeDigitFields(LoadBytes(text + 14, 8), 2, &numbers_[2]) ||
      !ThreeDigitFields(LoadBytes(text + 22, 4), 1, &numbers_[4])) {
    return false;  // the numbers written so far are written again by Assign
  }
  fields_[0] = {0, 5};
  for (std::size_t ch = 0; ch < kChannelCount; ++ch) fields_[ch + 1] = {6 + 4 * ch, 3};
  const char* const bits = text + kBits;
  const char* const bitsEnd = FindComma(bits, text + reportText.size());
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

// The `n` bytes at `from` to `to`, for `half` <= n <= 2 * `half`, as two moves of `half` bytes
// that may overlap: a few register moves where a call to copy them would cost more. Both
// halves are read before either is written, so the two ranges may overlap as well.
template <std::size_t kHalf>
void CopyInHalves(char* to, const char* from, std::size_t n) {
  char low[kHalf];
  char high[kHalf];
  std::memcpy(low, from, kHalf);
  std::memcpy(high, from + n - kHalf, kHalf);
  std::memcpy(to, low, kHalf);
  std::memcpy(to + n - kHalf, high, kHalf);
}

// `to` becomes `text`. A slot's next report is mostly as long as its last one, and copying it
// over the old bytes costs a fraction of a general assignment; the usual report (34 bytes) and
// its status bits (8) are moved in halves.
void CopyInto(std::string& to, std::string_view text) {
  const std::size_t n = text.size();
  if (to.size() != n) {
    to.assign(text);
  } else if (n >= 32 && n <= 64) {
    CopyInHalves<32>(to.data(), text.data(), n);
  } else if (n >= 8 && n <= 16) {
    CopyInHalves<8>(to.data(), text.data(), n);
  } else {
    std::copy(text.begin(), text.end(), to.begin());
  }
}

}  // namespace

namespace {

// The position of the line's first "T#", or npos: the byte before the first '#' that follows a
// 'T'. A log's lines hold few '#' but many a 'T' (every ISO time has one), so one search for
// '#' mostly lands on the label at once.
std::size_t FindLabel(std::string_view line) {
  if (line.size() < 2) return std::string_view::npos;
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  for (const char* p = begin + 1; p < end; ++p) {
    p = static_cast<const char*>(std::memchr(p, '#', static_cast<std::size_t>(end - p)));
    if (p == nullptr) break;
    if (p[-1] == 'T') return static_cast<std::size_t>(p - 1 - begin);
  }
  return std::string_view::npos;
}

// The last step of every report: the slot of `seq` takes the report text, the list its label
// and the time of its line, then the slot the values and the status bits.
FrameRecord* Store(DecoderSession& session, std::string_view line, TelemetryReport& report,
                   std::size_t seq, const std::array<float, kChannelCount>& values) {
  FrameRecord& slot = session.frames[seq];
  CopyInto(slot.Text, report.ReportText);
  // From here on the report views the slot's copy, whose fields stand where the line's did:
  // the line may be gone while the report is still in use.
  report.ReportText = slot.Text;
  session.frameList.Append(report.Label(), LeadingHeardTime(line));
  slot.Values = values;
  CopyInto(slot.StatusBits, report.StatusBits());
  return &slot;
}

// The report at `pos` (its "T#", with the comma five bytes on) by the general steps.
FrameRecord* DecodeGeneral(DecoderSession& session, std::string_view line, std::size_t pos,
                           TelemetryReport& report, ReportError* why) {
  auto fail = [why](ReportError error) -> FrameRecord* {
    if (why) *why = error;
    return nullptr;
  };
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
  return Store(session, line, report, static_cast<std::size_t>(seq), values);
}

// The usual report, "T#" and three digits, five channel fields of three digits, then the status
// bits ("T#123,125,040,030,010,100,10100000"), cut at its fixed places by AssignUsual. Its
// sequence number is the label's digits and each channel's number a whole count, both 0 to 999,
// so the general reading of the label, the range check of the slot and the rounding and range
// check of the temperature count cannot change anything and are left out; every value goes
// through the same conversion as in the general steps. Nothing is stored, and nullptr returned,
// for any other report, which the general steps then take from the start.
FrameRecord* DecodeUsual(DecoderSession& session, std::string_view line, std::size_t pos,
                         TelemetryReport& report) {
  const std::string_view text = line.substr(pos);
  auto digit = [&text](std::size_t i) { return static_cast<unsigned char>(text[i] - '0'); };
  // The caller found the comma five bytes after "T#", so the three bytes before it are there.
  const unsigned d0 = digit(2), d1 = digit(3), d2 = digit(4);
  if (d0 > 9 || d1 > 9 || d2 > 9 || !report.AssignUsual(text)) return nullptr;
  report.ReportText = text;
  std::array<float, kChannelCount> values;
  for (std::size_t ch = 0; ch < values.size(); ++ch) {
    const Conversion& conversion = session.channels[ch].conversion;
    const double number = report.ChannelNumber(ch);
    if (conversion.kind == Conversion::Kind::kTemperature) {
      values[ch] = StoredTemperature(static_cast<std::int16_t>(number));
    } else {
      const std::optional<float> value = ToSingle(LinearValue(conversion, number));
      if (!value) return nullptr;  // a channel table's conversion too large for single precision
      values[ch] = *value;
    }
  }
  return Store(session, line, report, d0 * 100 + d1 * 10 + d2, values);
}

// The position of the line's report, whose "T#" is at `pos`, or why it has none.
std::optional<std::size_t> FindReport(std::string_view line, std::size_t pos, ReportError* why) {
  ReportError error = ReportError::kNoLabel;
  if (pos != std::string_view::npos) {
    // Exactly three characters between "T#" and the comma; they are not examined here.
    if (pos + 5 < line.size() && line[pos + 5] == ',') return pos;
    error = ReportError::kNoComma;
  }
  if (why) *why = error;
  return std::nullopt;
}

}  // namespace

FrameRecord* DecodeReportInto(DecoderSession& session, std::string_view line,
                              TelemetryReport& report, ReportError* why) {
  const std::optional<std::size_t> pos = FindReport(line, FindLabel(line), why);
  if (!pos) return nullptr;
  if (FrameRecord* slot = DecodeUsual(session, line, *pos, report)) return slot;
  return DecodeGeneral(session, line, *pos, report, why);
}

FrameRecord* DecodeReportByGeneralSteps(DecoderSession& session, std::string_view line,
                                        TelemetryReport& report, ReportError* why) {
  const std::optional<std::size_t> pos = FindReport(line, line.find("T#"), why);
  if (!pos) return nullptr;
  return DecodeGeneral(session, line, *pos, report, why);
}

std::optional<TelemetryReport> DecodeReport(DecoderSession& session, std::string_view line,
                                            ReportError* why) {
  TelemetryReport report;
  if (DecodeReportInto(session, line, report, why) == nullptr) return std::nullopt;
  return report;
}

}  // namespace vesk
