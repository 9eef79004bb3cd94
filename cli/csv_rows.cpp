/*
 * Builds the CSV text of decoded frames. The header names a column per channel, and a row must add
 * its fields in that same order. The label and the status bits pass through CsvField; the log's
 * field comes in already written that way.
 */
#include "cli/csv_rows.h"

#include "core/number_text.h"

namespace vesk {

std::string CsvColumn(const ChannelDef& channel) {
  std::string column;
  // For an all-blank name npos + 1 wraps to 0, so the loop adds nothing.
  const std::size_t end = channel.Name.find_last_not_of(' ') + 1;
  for (std::size_t i = 0; i < end; ++i) {
    const char c = channel.Name[i];
    column += c == ' ' ? '_' : c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  column += '_';
  for (const char c : channel.Unit) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) column += c;
  }
  return column;
}

std::string CsvHeader(const ChannelTable& channels) {
  std::string header = "log,line,label";
  for (const ChannelDef& channel : channels) header += ',' + CsvColumn(channel);
  return header + ",status_bits,heard,damaged\r\n";
}

std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    // A quote inside a quoted field is doubled: a"b becomes "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string CsvRow(std::string_view logField, std::uint64_t lineNumber,
                   const TelemetryReport& report, const FrameRecord& frame, HeardTime heard,
                   bool damaged) {
  std::string row(logField);
  row += ',';
  row += std::to_string(lineNumber);
  row += ',';
  row += CsvField(report.Label());
  for (const float value : frame.Values) {
    row += ',';
    // The point is fixed, whatever the locale, because a decimal comma would split the field.
    row += GeneralText(value, 7, '.');
  }
  row += ',';
  row += CsvField(frame.StatusBits);
  row += ',';
  AppendHeardTimeText(row, heard);
  row += damaged ? ",1\r\n" : ",\r\n";
  return row;
}

}  // namespace vesk
