#include "archive/archive.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <utility>

namespace vesk {
namespace {

constexpr std::int64_t kDayMs = 86400000;

std::int64_t DayStart(std::int64_t ms) { return ms - ((ms % kDayMs) + kDayMs) % kDayMs; }

// The one place a stored frame enters a pass's figures.
// TODO(damaged): a damaged frame is counted, not taken into the channel figures, once the
// tally knows damaged reports; until then the archive stores every frame as undamaged.
void AddToPass(PassTally& tally, const StoredFrame& frame) {
  tally.Add(frame.label, frame.values, frame.heard);
}

void AddValue(TrendRow& row, float value) {
  ChannelFigures& figures = row.figures;
  figures.min = row.frames == 0 ? value : std::min(figures.min, value);
  figures.max = row.frames == 0 ? value : std::max(figures.max, value);
  figures.sum += value;
  ++row.frames;
}

// Oldest first, ties by station name.
bool Earlier(HeardTime a, const std::string& aStation, HeardTime b, const std::string& bStation) {
  if (a.Milliseconds() != b.Milliseconds()) return a.Milliseconds() < b.Milliseconds();
  return aStation < bStation;
}

bool Stations(ArchiveStore& store, const ArchiveQuery& query, std::vector<std::string>& names,
              std::string& error) {
  if (query.station) {
    names = {*query.station};
    return true;
  }
  return store.Stations(names, error);
}

// Walks the passes of one station that start in the query's range: `frame` gets each of their
// frames with the index of its pass (from 0), in pass order.
bool ForEachPassFrame(ArchiveStore& store, const ArchiveQuery& query, const std::string& station,
                      const std::function<void(std::size_t, const StoredFrame&)>& frame,
                      std::size_t& passCount, std::string& error) {
  PassCut cut(query.passGapMs);
  // A pass that starts before the range is not in it: the frames of the range up to the next
  // cut belong to it.
  bool inPass = true;
  if (query.range.fromMs) {
    std::optional<std::int64_t> before;
    if (!store.LatestBefore(station, *query.range.fromMs, before, error)) return false;
    if (before) {
      cut.StartsPass(HeardTime::At(*before, true, false));
      inPass = false;
    }
  }
  passCount = 0;
  return store.ScanStation(station, query.range.fromMs,
                           [&](const StoredFrame& stored) {
                             if (cut.StartsPass(stored.heard)) {
                               if (query.range.toMs && stored.heard.Milliseconds() >= *query.range.toMs) {
                                 return false;
                               }
                               inPass = true;
                               ++passCount;
                             }
                             if (inPass) frame(passCount - 1, stored);
                             return true;
                           },
                           error);
}

}  // namespace

void ArchiveWriter::StartRun() {
  seen_.clear();
  counts_ = {};
}

void ArchiveWriter::Add(ArchiveRow row) {
  if (!error_.empty()) return;
  Arrival arrival;
  arrival.digest = DigestOfLine(row.line);
  std::string key = row.station;
  key += '\0';
  const std::int64_t ms = row.heard.Milliseconds();
  key.append(reinterpret_cast<const char*>(&ms), sizeof ms);
  key.append(reinterpret_cast<const char*>(arrival.digest.data()), arrival.digest.size());
  arrival.occurrence = seen_[std::move(key)]++;
  arrival.row = std::move(row);
  pending_.push_back(std::move(arrival));
  if (pending_.size() >= batchFrames_) Commit();
}

void ArchiveWriter::Commit() {
  if (pending_.empty() || !error_.empty()) return;
  if (!store_.Store(pending_, counts_, error_) && error_.empty()) error_ = "cannot store frames";
  pending_.clear();
}

bool ArchivePasses(ArchiveStore& store, const ArchiveQuery& query,
                   std::vector<ArchivedPass>& passes, std::string& error) {
  passes.clear();
  std::vector<std::string> stations;
  if (!Stations(store, query, stations, error)) return false;
  for (const std::string& station : stations) {
    const std::size_t first = passes.size();
    std::size_t count = 0;
    const bool read = ForEachPassFrame(
        store, query, station,
        [&](std::size_t pass, const StoredFrame& frame) {
          if (first + pass == passes.size()) passes.push_back({station, PassTally()});
          AddToPass(passes[first + pass].tally, frame);
        },
        count, error);
    if (!read) return false;
  }
  std::stable_sort(passes.begin(), passes.end(), [](const ArchivedPass& a, const ArchivedPass& b) {
    return Earlier(a.tally.First(), a.station, b.tally.First(), b.station);
  });
  return true;
}

bool ArchiveTrend(ArchiveStore& store, const ArchiveQuery& query, int channel, TrendPer per,
                  std::vector<TrendRow>& rows, std::string& error) {
  rows.clear();
  const auto ch = static_cast<std::size_t>(channel);
  if (per == TrendPer::kPass) {
    std::vector<std::string> stations;
    if (!Stations(store, query, stations, error)) return false;
    for (const std::string& station : stations) {
      const std::size_t first = rows.size();
      std::size_t count = 0;
      const bool read = ForEachPassFrame(
          store, query, station,
          [&](std::size_t pass, const StoredFrame& frame) {
            if (first + pass == rows.size()) {
              rows.push_back({frame.heard, frame.heard, station, 0, {}});
            }
            TrendRow& row = rows[first + pass];
            if (frame.heard.Milliseconds() < row.start.Milliseconds()) row.start = frame.heard;
            if (frame.heard.Milliseconds() >= row.end.Milliseconds()) row.end = frame.heard;
            if (!frame.damaged) AddValue(row, frame.values[ch]);
          },
          count, error);
      if (!read) return false;
    }
    std::stable_sort(rows.begin(), rows.end(), [](const TrendRow& a, const TrendRow& b) {
      return Earlier(a.start, a.station, b.start, b.station);
    });
    return true;
  }

  std::map<std::pair<std::int64_t, std::string>, TrendRow> days;
  const bool read = store.ScanRange(
      query.range, query.station,
      [&](const StoredFrame& frame) {
        if (frame.damaged) return true;
        if (per == TrendPer::kFrame) {
          TrendRow row{frame.heard, frame.heard, std::string(frame.station), 0, {}};
          AddValue(row, frame.values[ch]);
          rows.push_back(std::move(row));
          return true;
        }
        const std::int64_t day = DayStart(frame.heard.Milliseconds());
        auto [it, added] = days.try_emplace({day, std::string(frame.station)});
        if (added) {
          it->second = {HeardTime::At(day, true, false), HeardTime::At(day + kDayMs, true, false),
                        std::string(frame.station), 0, {}};
        }
        AddValue(it->second, frame.values[ch]);
        return true;
      },
      error);
  if (!read) return false;
  for (auto& [key, row] : days) rows.push_back(std::move(row));
  return true;
}

bool ArchiveExport(ArchiveStore& store, const ArchiveQuery& query, const FrameVisitor& each,
                   std::string& error) {
  return store.ScanRange(query.range, query.station, each, error);
}

}  // namespace vesk
