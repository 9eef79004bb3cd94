#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/channels.h"
#include "core/frame_store.h"
#include "core/heard_time.h"
#include "core/line_decoder.h"

namespace vesk {

// The CSV column of a channel: its name without the padding, in lower case with "_" for the
// blanks, then "_" and the letters and digits of its unit ("bus_voltage_V", "tx_temp_C").
[[nodiscard]] std::string CsvColumn(const ChannelDef& channel);

// The CSV header line: the log, the line, the label, a column per channel, the status bits, the
// time the frame was heard, whether its report was damaged.
[[nodiscard]] std::string CsvHeader(const ChannelTable& channels);

// One CSV field, quoted when it holds a comma, a quote or a line end (RFC 4180).
[[nodiscard]] std::string CsvField(std::string_view text);

// The CSV row of one frame, ended by CR LF: `logField` (the log's path as CsvField writes it),
// the line number, the label, the values with "." and up to 7 significant digits, the status
// bits, `heard` in its shown form (empty when its line gave no time), and "1" when `damaged`
// (empty otherwise).
[[nodiscard]] std::string CsvRow(std::string_view logField, std::uint64_t lineNumber,
                                 const TelemetryReport& report, const FrameRecord& frame,
                                 HeardTime heard, bool damaged);

}  // namespace vesk
