/*
 * Answers one reading command from an archive opened for reading only. ReadArchive turns the
 * options into a single query, has an archive call fill a vector of results, and passes that
 * vector to a builder such as PassesText or TrendCsv, which returns the whole answer as one string
 * to write. Export differs: its rows are written one at a time from a callback. The aligned tables
 * use the caller's decimal mark and an em dash where there is no figure, while CSV uses "." and an
 * empty cell and ends its lines with CR LF.
 */
#include "cli/archive_reading.h"

#include <algorithm>

#include "archive/archive_open.h"
#include "cli/csv_rows.h"
#include "core/heard_time.h"
#include "core/number_text.h"

namespace vesk {
namespace {

// Three bytes in UTF-8 but one character on screen, so columns holding it must be measured with
// Width and not with size().
constexpr char kEmDash[] = "\u2014";

// The result of the write is not returned; a failure stays in the stream's error flag, which
// RunBatch looks at with ferror once the reading is over.
void Put(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

// Splits whole tenths into digits without floating point: 125 gives "12.5" and 5 gives "0.5". No
// loss figure gives an empty cell, which a reader can tell from a loss of "0.0".
std::string LossCsv(const PassFigures& pass) {
  const auto tenths = pass.lossTenthsPercent;
  if (!tenths) return {};
  return std::to_string(*tenths / 10) + "." + std::to_string(*tenths % 10);
}

// The same digits as LossCsv, for people: with the caller's decimal mark and " %", and an em dash
// in place of an empty cell.
std::string LossText(const PassFigures& pass, char decimalMark) {
  const auto tenths = pass.lossTenthsPercent;
  if (!tenths) return kEmDash;
  return std::to_string(*tenths / 10) + decimalMark + std::to_string(*tenths % 10) + " %";
}

// Empty when SpanMilliseconds gives no span for the two times.
std::string SpanOf(HeardTime first, HeardTime last) {
  const auto span = SpanMilliseconds(first, last);
  return span ? SpanText(*span) : std::string();
}

// The channel's minimum, mean and maximum with `mark`, or three empty texts (`none`) when no
// undamaged frame gave a value.
std::array<std::string, 3> Figures(const ChannelFigures& figures, std::uint64_t count, char mark,
                                   const std::string& none) {
  // Tested before Mean is called, so a mean is not asked for over zero frames and the minimum and
  // maximum of an empty tally are not printed as if they had been measured.
  if (count == 0) return {none, none, none};
  return {GeneralText(figures.min, 7, mark), GeneralText(figures.Mean(count), 7, mark),
          GeneralText(figures.max, 7, mark)};
}

// The width of a UTF-8 text in characters.
std::size_t Width(std::string_view text) {
  // Counts the bytes that do not have the form 10xxxxxx, which in UTF-8 only continuation bytes
  // have. The em dash, E2 80 94, counts as 1. This is a count of code points, so a character that
  // a terminal draws two columns wide still counts as one.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Returns the exit status 1 so that ReadArchive can report and leave in one statement.
int ReadFailed(std::FILE* err, const std::string& archive, const std::string& error) {
  Put(err, "vesk-decoder-cli: " + archive + ": " + error + "\n");
  return 1;
}

}  // namespace

namespace {

// Lines of cells, the first `left` read from the left, the others lined up on their right.
std::string Aligned(const std::vector<std::vector<std::string>>& table, std::size_t left) {
  // The first row sets the number of columns: the table must not be empty, and no later row may be
  // longer, because the widths are indexed by cell. Both callers put the header first.
  std::vector<std::size_t> widths(table.front().size(), 0);
  for (const auto& row : table) {
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Width(row[i]));
  }
  std::string text;
  for (const auto& row : table) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      // Cannot go below zero, since the width is the largest over these same rows.
      const std::string pad(widths[i] - Width(row[i]), ' ');
      if (i > 0) line += "  ";
      line += i < left ? row[i] + pad : pad + row[i];
    }
    // Drops the padding after the last cell. For a line of nothing but spaces the search gives
    // npos, and adding 1 wraps to 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  return text;
}

// Tenths of a per cent as "12.5" with `decimalMark`; empty for none.
std::string TenthsText(std::optional<std::uint64_t> tenths, char decimalMark) {
  if (!tenths) return {};
  return std::to_string(*tenths / 10) + decimalMark + std::to_string(*tenths % 10);
}

}  // namespace

std::string PassesText(const std::vector<PassFigures>& passes, const ChannelTable& channels,
                       char decimalMark, const std::string& stationColumn) {
  // No passes gives no header either, whereas PassesCsv still writes its header line.
  if (passes.empty()) return {};
  std::vector<std::vector<std::string>> table;
  std::vector<std::string> header = {"start", "span", stationColumn, "heard", "missed", "loss"};
  // One column for each entry of `channels`, while the rows below get one for each of
  // kChannelCount. The two counts must agree, or Aligned would index past its widths.
  for (const ChannelDef& channel : channels) header.push_back(CsvColumn(channel) + " min/mean/max");
  table.push_back(header);
  for (const PassFigures& pass : passes) {
    const PassFigures& tally = pass;
    std::vector<std::string> row = {
        HeardTimeText(tally.first),  SpanOf(tally.first, tally.last), pass.station,
        std::to_string(tally.heard), std::to_string(tally.missed),    LossText(tally, decimalMark)};
    for (int ch = 0; ch < kChannelCount; ++ch) {
      // A pass with only damaged frames shows one em dash per channel rather than three between
      // slashes. The cell is still added, so the later columns stay in place.
      if (tally.Undamaged() == 0) {
        row.push_back(kEmDash);
        continue;
      }
      const auto figures = Figures(tally.channels[static_cast<std::size_t>(ch)], tally.Undamaged(),
                                   decimalMark, kEmDash);
      row.push_back(figures[0] + " / " + figures[1] + " / " + figures[2]);
    }
    table.push_back(std::move(row));
  }
  // Start, span and station read from the left; the numbers line up on their right.
  return Aligned(table, 3);
}

std::string PassesCsv(const std::vector<PassFigures>& passes, const ChannelTable& channels,
                      const std::string& stationColumn) {
  std::string text = "start,end," + stationColumn +
                     ",heard,missed,repeated,out_of_order,not_numbered,damaged,loss_percent";
  for (const ChannelDef& channel : channels) {
    const std::string column = CsvColumn(channel);
    text += "," + column + "_min," + column + "_mean," + column + "_max";
  }
  text += "\r\n";
  for (const PassFigures& pass : passes) {
    const PassFigures& tally = pass;
    text += HeardTimeText(tally.first) + "," + HeardTimeText(tally.last) + "," +
            CsvField(pass.station) + "," + std::to_string(tally.heard) + "," +
            std::to_string(tally.missed) + "," + std::to_string(tally.repeated) + "," +
            std::to_string(tally.outOfOrder) + "," + std::to_string(tally.notNumbered) + "," +
            std::to_string(tally.damaged) + "," + LossCsv(tally);
    for (int ch = 0; ch < kChannelCount; ++ch) {
      // Without an undamaged frame this appends three empty cells, ",,,", so each row keeps the
      // header's number of columns.
      for (const std::string& figure :
           Figures(tally.channels[static_cast<std::size_t>(ch)], tally.Undamaged(), '.', "")) {
        text += "," + figure;
      }
    }
    text += "\r\n";
  }
  return text;
}

std::vector<PassFigures> MergedFigures(const std::vector<MergedPass>& passes) {
  std::vector<PassFigures> figures;
  for (const MergedPass& pass : passes) {
    figures.push_back(pass.figures);
    // Changes the copy just added, not the merged pass: one with three shares gets the station
    // text "3", and the builders print it under the heading "stations".
    figures.back().station = std::to_string(pass.shares.size());
  }
  return figures;
}

std::string CoverageText(const std::vector<StationShare>& shares, bool csv, char decimalMark) {
  if (csv) {
    std::string text = "station,passes,heard,unique,first,loss_percent\r\n";
    for (const StationShare& share : shares) {
      text += CsvField(share.station) + "," + std::to_string(share.passes) + "," +
              std::to_string(share.heard) + "," + std::to_string(share.unique) + "," +
              std::to_string(share.first) + "," + TenthsText(share.LossTenthsPercent(), '.') +
              "\r\n";
    }
    return text;
  }
  // Only the aligned form is empty without stations; the CSV branch above has already returned its
  // header.
  if (shares.empty()) return {};
  std::vector<std::vector<std::string>> table = {
      {"station", "passes", "heard", "unique", "first", "loss"}};
  for (const StationShare& share : shares) {
    const auto loss = share.LossTenthsPercent();
    table.push_back({share.station, std::to_string(share.passes), std::to_string(share.heard),
                     std::to_string(share.unique), std::to_string(share.first),
                     loss ? TenthsText(loss, decimalMark) + " %" : std::string(kEmDash)});
  }
  return Aligned(table, 1);
}

std::string TrendCsv(const std::vector<TrendRow>& rows, TrendPer per) {
  std::string text = per == TrendPer::kFrame ? "heard,station,value\r\n"
                                             : "start,end,station,frames,min,mean,max\r\n";
  for (const TrendRow& row : rows) {
    if (per == TrendPer::kFrame) {
      // A per-frame row has a single value, which is read from the minimum.
      text += HeardTimeText(row.start) + "," + CsvField(row.station) + "," +
              GeneralText(row.figures.min, 7, '.') + "\r\n";
      continue;
    }
    text += HeardTimeText(row.start) + "," + HeardTimeText(row.end) + "," + CsvField(row.station) +
            "," + std::to_string(row.frames);
    // The row's own frame count decides here: at 0 the three cells stay empty.
    for (const std::string& figure : Figures(row.figures, row.frames, '.', "")) {
      text += "," + figure;
    }
    text += "\r\n";
  }
  return text;
}

int ReadArchive(const BatchOptions& options, std::FILE* out, std::FILE* err, char decimalMark) {
  // The caller must have set the archive option; it is read here without a test.
  const std::string& archive = *options.archive;
  std::string error;
  const std::unique_ptr<ArchiveStore> store = OpenArchive(archive, ArchiveMode::kRead, error);
  if (!store) return ReadFailed(err, archive, error);

  ArchiveQuery query;
  query.range = options.range;
  query.station = options.station;
  // Widened before the multiplication, because a 32-bit product would overflow from 35,792 minutes
  // on.
  query.passGapMs = std::int64_t{options.passGapMinutes} * 60000;
  const ChannelTable channels = VeskChannels();
  switch (options.reading) {
    case BatchOptions::Reading::kCoverage:
    case BatchOptions::Reading::kPasses: {
      // Coverage is worked out from merged passes whether or not merging was asked for; plain
      // passes take this way only with the merged option.
      if (options.merged || options.reading == BatchOptions::Reading::kCoverage) {
        std::vector<MergedPass> merged;
        if (!ArchiveMergedPasses(*store, query, options.stations, merged, error)) {
          return ReadFailed(err, archive, error);
        }
        if (options.reading == BatchOptions::Reading::kCoverage) {
          Put(out, CoverageText(Coverage(merged), options.csv, decimalMark));
        } else {
          const std::vector<PassFigures> figures = MergedFigures(merged);
          Put(out, options.csv ? PassesCsv(figures, channels, "stations")
                               : PassesText(figures, channels, decimalMark, "stations"));
        }
        break;
      }
      std::vector<PassFigures> passes;
      if (!ArchivePasses(*store, query, passes, error)) return ReadFailed(err, archive, error);
      Put(out,
          options.csv ? PassesCsv(passes, channels) : PassesText(passes, channels, decimalMark));
      break;
    }
    case BatchOptions::Reading::kTrend: {
      std::vector<TrendRow> rows;
      if (!ArchiveTrend(*store, query, options.trendChannel, options.per, rows, error)) {
        return ReadFailed(err, archive, error);
      }
      Put(out, TrendCsv(rows, options.per));
      break;
    }
    case BatchOptions::Reading::kExport: {
      // The --csv columns, which end with heard and damaged, then the station and the source.
      std::string header = CsvHeader(channels);
      // Cuts the header's line end, two characters, so that two more columns can follow on the
      // same line.
      header.resize(header.size() - 2);
      Put(out, header + ",station,source\r\n");
      std::string row;
      const bool read = ArchiveExport(
          *store, query,
          [&](const StoredFrame& frame) {
            // Assigning drops the previous row. The stored source stands in the first column,
            // where a decoding run's rows have the log, and again in the last.
            row = CsvField(frame.source);
            row += "," + std::to_string(frame.lineNumber) + "," + CsvField(frame.label);
            for (const float value : frame.values) row += "," + GeneralText(value, 7, '.');
            row += "," + CsvField(frame.statusBits) + ",";
            AppendHeardTimeText(row, frame.heard);
            // Ends the heard cell, writes 1 or nothing as the damaged cell, and opens the station
            // cell.
            row += frame.damaged ? ",1," : ",,";
            row += CsvField(frame.station) + "," + CsvField(frame.source) + "\r\n";
            Put(out, row);
            return true;
          },
          error);
      // Rows written before the failure stay in the output, so only the exit status and the
      // message show that the export is incomplete.
      if (!read) return ReadFailed(err, archive, error);
      break;
    }
    // Prints nothing and answers 0; RunBatch does not call this function without a reading
    // command.
    case BatchOptions::Reading::kNone:
      break;
  }
  return 0;
}

}  // namespace vesk
