#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/merged_passes.h"
#include "cli/options.h"
#include "core/channels.h"

namespace vesk {

// The batch tool's reading commands (--passes, --trend, --export, --coverage) over the archive the
// options name, opened for reading only: the answer on `out`, a failure as "vesk-decoder-cli: DB:
// REASON" on `err`. Returns the exit status: 0 answered (also for an empty range), 1 when the
// archive cannot be read.
int ReadArchive(const BatchOptions& options, std::FILE* out, std::FILE* err, char decimalMark);

// --passes as aligned lines of UTF-8 text, numbers with `decimalMark`: a header line, then one
// line per pass (start, span, station, heard, missed, loss, then a column per channel with its
// "minimum / mean / maximum"); nothing when there is no pass.
// With --merged the station column is "stations": how many stations heard a frame of it.
[[nodiscard]] std::string PassesText(const std::vector<PassFigures>& passes,
                                     const ChannelTable& channels, char decimalMark,
                                     const std::string& stationColumn = "station");
// --passes --csv: the header and a row per pass, numbers with ".".
[[nodiscard]] std::string PassesCsv(const std::vector<PassFigures>& passes,
                                    const ChannelTable& channels,
                                    const std::string& stationColumn = "station");
// The figures of merged passes as PassesText and PassesCsv take them: the station column
// holding how many stations heard a frame of each.
[[nodiscard]] std::vector<PassFigures> MergedFigures(const std::vector<MergedPass>& passes);
// --coverage: a line per station (station, passes, heard, unique, first, loss) aligned, or with
// `csv` the header "station,passes,heard,unique,first,loss_percent" and a row per station.
[[nodiscard]] std::string CoverageText(const std::vector<StationShare>& shares, bool csv,
                                       char decimalMark);
// --trend: the header and a row per pass or day ("start,end,station,frames,min,mean,max") or
// per frame ("heard,station,value").
[[nodiscard]] std::string TrendCsv(const std::vector<TrendRow>& rows, TrendPer per);

}  // namespace vesk
