#include "core/line_decoder.h"

#include <bitset>
#include <cmath>
#include <limits>

#include "core/number_text.h"

namespace vesk {

bool TelemetryReport::Assign(std::string_view reportText) {
  ReportText.assign(reportText);
  fieldCount_ = 0;
  std::size_t begin = 0;
  while (fieldCount_ < kUsedFields) {
    const std::size_t comma = reportText.find(',', begin);
    const std::size_t end = comma == std::string_view::npos ? reportText.size() : comma;
    fields_[fieldCount_++] = {begin, end - begin};
    if (comma == std::string_view::npos) break;
    begin = comma + 1;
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
  // The default rounding mode, which the program never changes, rounds halves to even.
  const double counts = std::nearbyint(LeadingNumber(field));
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
  // A multiplication or division by 1 is exact, so each channel gets exactly the one operation
  // its conversion names.
  return LeadingNumber(field) * conversion.multiply / conversion.divide;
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
    const std::string_view field = report.ChannelField(ch);
    if (conversion.kind == Conversion::Kind::kTemperature) {
      const std::optional<std::int16_t> counts = TemperatureCounts(field);
      if (!counts) return fail(ReportError::kCountsOutOfRange);
      values[ch] = StoredTemperature(*counts);
    } else {
      const std::optional<float> value = ToSingle(LinearValue(conversion, field));
      if (!value) return fail(ReportError::kValueOutOfRange);
      values[ch] = *value;
    }
  }

  FrameRecord& slot = session.frames[static_cast<std::size_t>(seq)];
  slot.Text = report.ReportText;
  session.frameList.Append(report.Field(0));
  slot.Values = values;
  slot.StatusBits = report.StatusBits();
  return &slot;
}

std::optional<TelemetryReport> DecodeReport(DecoderSession& session, std::string_view line,
                                            ReportError* why) {
  TelemetryReport report;
  if (DecodeReportInto(session, line, report, why) == nullptr) return std::nullopt;
  return report;
}

}  // namespace vesk
