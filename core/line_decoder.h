#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/channels.h"
#include "core/frame_store.h"
#include "core/session.h"

namespace vesk {

// The parsed form of one telemetry report: field 0 the label, then one field per channel, then
// the status bits (fields 0 to 6). Only those are kept; the report text keeps whatever follows.
// The report holds no bytes of its own: its text is a view, and so are its fields.
class TelemetryReport {
 public:
  static constexpr std::size_t kUsedFields = kChannelCount + 2;

  // The line from its first "T#" to the end. After DecodeReport, the text as the frame's slot
  // keeps it: valid until a later frame of the same sequence number replaces that slot.
  std::string_view ReportText;

  // Field `index` (0 to 6) of the report text cut at every ","; empty past the last one.
  [[nodiscard]] std::string_view Field(std::size_t index) const {
    if (index >= fieldCount_) return {};
    return ReportText.substr(fields_[index].begin, fields_[index].length);
  }
  [[nodiscard]] std::string_view Label() const { return Field(0); }
  [[nodiscard]] std::string_view ChannelField(std::size_t ch) const { return Field(ch + 1); }
  [[nodiscard]] std::string_view StatusBits() const { return Field(kChannelCount + 1); }
  [[nodiscard]] std::size_t FieldCount() const { return fieldCount_; }
  // LeadingNumber(ChannelField(ch)), read while the fields were cut.
  [[nodiscard]] double ChannelNumber(std::size_t ch) const { return numbers_[ch]; }

  // Cuts `reportText`, which must outlive the report, into fields and reads the channel
  // fields' numbers; false when it has fewer than seven fields.
  bool Assign(std::string_view reportText);
  // Assign for a report of the usual layout alone, a label of five bytes without a comma and
  // five channel fields of three digits, each followed by its comma; false, having changed
  // nothing that Assign does not set again, for any other.
  bool AssignUsual(std::string_view reportText);

 private:
  struct Span {
    std::size_t begin = 0;
    std::size_t length = 0;
  };
  std::array<Span, kUsedFields> fields_{};
  std::array<double, kChannelCount> numbers_{};
  std::size_t fieldCount_ = 0;
};

// Why a tagged line gave no frame.
enum class ReportError {
  kNoLabel,             // no "T#" in the line
  kNoComma,             // the fifth character after "T#" is not ","
  kTooFewFields,        // fewer than seven fields
  kSequenceOutOfRange,  // the sequence number is outside 0 to 999
  kValueOutOfRange,     // a value does not fit single precision
  kCountsOutOfRange,    // temperature counts outside the 16-bit range
};
[[nodiscard]] std::string_view ReasonText(ReportError error);

// Whether the line belongs to the satellite: it holds "VESK", exact case, anywhere.
[[nodiscard]] bool IsTagged(std::string_view line);

// Finds the report of a tagged line and stores it in `session`, with the conversions of its
// channel table: the frame store slot of its sequence number and the frame list are updated
// when it returns. Gives nothing, and changes nothing, when the line holds no report or one
// that cannot be stored soundly; `why` then tells the reason.
std::optional<TelemetryReport> DecodeReport(DecoderSession& session, std::string_view line,
                                            ReportError* why = nullptr);

// DecodeReport into `report`: for the decode run, which decodes reports by the hundred
// thousand. Returns the slot it stored, or nullptr.
FrameRecord* DecodeReportInto(DecoderSession& session, std::string_view line,
                              TelemetryReport& report, ReportError* why = nullptr);
// DecodeReportInto by the general steps alone, without its path for the usual report: the
// same result, for the tests that hold the two against each other.
FrameRecord* DecodeReportByGeneralSteps(DecoderSession& session, std::string_view line,
                                        TelemetryReport& report, ReportError* why = nullptr);

// The transmitter temperature curve, degrees Celsius, of a 16-bit count.
[[nodiscard]] float TempFromCounts(std::int16_t counts);

// The 16-bit temperature count of a temperature field: LeadingNumber rounded halves to even.
// Nothing when it is not finite or lies outside -32768 to 32767.
[[nodiscard]] std::optional<std::int16_t> TemperatureCounts(std::string_view field);
// The same for a field whose LeadingNumber is `number`.
[[nodiscard]] std::optional<std::int16_t> TemperatureCounts(double number);

// The temperature stored for a count: TempFromCounts rounded to hundredths as its
// HundredthsText form shows it, read back.
[[nodiscard]] float StoredTemperature(std::int16_t counts);

// The value of a field under a linear conversion, in double precision: volts or mA.
[[nodiscard]] double LinearValue(const Conversion& conversion, std::string_view field);
// The same for a field whose LeadingNumber is `number`.
[[nodiscard]] double LinearValue(const Conversion& conversion, double number);

}  // namespace vesk
