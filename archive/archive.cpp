/*
 * Numbers the rows of a run, stores them in batches and answers questions about passes, trends and
 * ranges from the store. The writer gathers numbered arrivals until a batch is full or a commit
 * comes; the commit then has the passes around the new frames made again in one write transaction.
 * Pass queries take those kept passes where they are current and cut at the usual gap, and
 * otherwise cut the frames themselves. StartRun belongs before a run's rows and Commit after them,
 * since a part-filled batch is stored only by a commit. A failed step hands its reason up through
 * `error`.
 */
#include "archive/archive.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <utility>

#include "archive/pass_builder.h"

namespace vesk {
namespace {

constexpr std::int64_t kDayMs = 86400000;

// The remainder is brought into 0 to kDayMs - 1 first, so times before 1970 also round down:
// 90000000 gives 86400000, and -1 gives -86400000 rather than 0.
std::int64_t DayStart(std::int64_t ms) { return ms - ((ms % kDayMs) + kDayMs) % kDayMs; }

constexpr std::int64_t kUsualGapMs = std::int64_t{kDefaultPassGapMinutes} * 60000;

void AddValue(TrendRow& row, float value) {
  ChannelFigures& figures = row.figures;
  // A count of 0 marks the first value, which replaces the zeros the row began with, so `frames`
  // may be raised only after both comparisons.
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
      // The answer is dropped: the call only tells the cut when the station was last heard. With a
      // gap of 10 minutes, a range from 12:00 and an earlier frame at 11:58, a frame at 12:03
      // continues the old pass and is skipped.
      cut.StartsPass(HeardTime::At(*before, true, false));
      inPass = false;
    }
  }
  passCount = 0;
  return store.ScanStation(
      station, query.range.fromMs,
      [&](const StoredFrame& stored) {
        if (cut.StartsPass(stored.heard)) {
          // The range's end is tested only where a pass starts, so a pass that began in the range
          // is read whole, however far past the end it runs.
          if (query.range.toMs && stored.heard.Milliseconds() >= *query.range.toMs) {
            return false;
          }
          inPass = true;
          ++passCount;
        }
        // `passCount` is at least 1 here only because a fresh cut must answer true for its first
        // frame; otherwise the index would wrap.
        if (inPass) frame(passCount - 1, stored);
        return true;
      },
      error);
}

}  // namespace

void ArrivalNumbering::Reset() {
  seen_.clear();
  seen_.reserve(1 << 16);
  stations_.clear();
}

Arrival ArrivalNumbering::Number(ArchiveRow row) {
  Arrival arrival;
  arrival.digest = DigestOfLine(row.line);
  const auto station = std::find(stations_.begin(), stations_.end(), row.station);
  // For a station not yet listed this is the old size, which is just the place the next line gives
  // it.
  const auto stationIndex = static_cast<std::size_t>(station - stations_.begin());
  if (station == stations_.end()) stations_.push_back(row.station);
  // The count is taken before it is raised: the same line twice at one instant gets 0 and 1.
  // Reading the log again from a fresh run gives 0 and 1 once more, so both keys match what is
  // kept.
  arrival.occurrence = seen_[{arrival.digest, row.heard.Milliseconds(), stationIndex}]++;
  arrival.row = std::move(row);
  return arrival;
}

void ArchiveWriter::StartRun() {
  numbering_.Reset();
  // `error_` is left as it is, so a writer that has failed stays stopped in later runs too.
  counts_ = {};
}

void ArchiveWriter::Add(ArchiveRow row) {
  if (!error_.empty()) return;
  pending_.push_back(numbering_.Number(std::move(row)));
  if (pending_.size() >= batchFrames_) StorePending();
}

void ArchiveWriter::StorePending() {
  if (pending_.empty() || !error_.empty()) return;
  // An empty `error_` means the writer still takes rows, so a failure that came without a reason
  // needs a text of its own to stop it.
  if (!store_.Store(pending_, counts_, error_) && error_.empty()) error_ = "cannot store frames";
  pending_.clear();
  storedSinceRefresh_ = true;
}

void ArchiveWriter::Commit() {
  StorePending();
  if (!storedSinceRefresh_ || !error_.empty()) return;
  storedSinceRefresh_ = false;
  if (!RefreshPasses(store_, error_) && error_.empty()) error_ = "cannot make the passes";
}

bool ArchivePasses(ArchiveStore& store, const ArchiveQuery& query, std::vector<PassFigures>& passes,
                   std::string& error) {
  passes.clear();
  std::vector<std::string> stations;
  if (!Stations(store, query, stations, error)) return false;
  for (const std::string& station : stations) {
    bool dirty = true;
    // At any other gap the store is not asked and `dirty` stays true, which sends the query to the
    // frames: the kept passes are cut at the usual gap only.
    if (query.passGapMs == kUsualGapMs && !store.StationDirty(station, dirty, error)) return false;
    if (!dirty) {
      std::vector<PassFigures> kept;
      const std::int64_t from = query.range.fromMs.value_or(INT64_MIN);
      const std::int64_t to = query.range.toMs.value_or(INT64_MAX);
      if (!store.CachedPasses(station, from, to, kept, error)) return false;
      for (PassFigures& pass : kept) {
        // The store returns passes that overlap the range, but a pass belongs to it by its start:
        // for a range from 1000, one lasting from 400 to 1200 is dropped here.
        if (query.range.Holds(pass.first.Milliseconds())) passes.push_back(std::move(pass));
      }
      continue;
    }
    std::vector<PassBuilder> built;
    std::size_t count = 0;
    const bool read = ForEachPassFrame(
        store, query, station,
        [&](std::size_t pass, const StoredFrame& frame) {
          // Pass indexes arrive in order from 0, so an index equal to the size is the first frame
          // of the next pass.
          if (pass == built.size()) built.emplace_back(station);
          built[pass].Add(frame);
        },
        count, error);
    if (!read) return false;
    for (const PassBuilder& pass : built) passes.push_back(pass.Figures());
  }
  // Passes were gathered station by station, so they are put in time order across stations only
  // here.
  std::stable_sort(passes.begin(), passes.end(), [](const PassFigures& a, const PassFigures& b) {
    return Earlier(a.first, a.station, b.first, b.station);
  });
  return true;
}

bool RefreshPasses(ArchiveStore& store, std::string& error) {
  if (!store.BeginWrite(error)) return false;
  const auto fail = [&] {
    std::string ignored;
    // The rollback's own message goes to `ignored`, so that `error` keeps the reason of the step
    // that failed.
    store.EndWrite(false, ignored);
    return false;
  };
  std::vector<DirtySpan> spans;
  if (!store.DirtySpans(spans, error)) return fail();
  for (const DirtySpan& span : spans) {
    // The kept passes that the new frames may join or bridge, and with them the span to make
    // again; its first frame starts a pass, since the pass before it ends more than a gap
    // earlier.
    std::vector<PassFigures> touched;
    if (!store.CachedPasses(span.station, span.fromMs - kUsualGapMs, span.toMs + kUsualGapMs,
                            touched, error)) {
      return fail();
    }
    std::int64_t from = span.fromMs;
    std::int64_t to = span.toMs;
    for (const PassFigures& pass : touched) {
      // New frames from 5000 to 6000 beside a kept pass from 2000 to 5500 widen the span to 2000
      // to 6000, so the whole pass is read again.
      from = std::min(from, pass.first.Milliseconds());
      to = std::max(to, pass.last.Milliseconds());
    }
    std::vector<PassBuilder> built;
    PassCut cut(kUsualGapMs);
    const bool read = store.ScanStation(
        span.station, from,
        [&](const StoredFrame& frame) {
          if (cut.StartsPass(frame.heard)) {
            // As only the start of a pass is tested against `to`, the last pass is never cut
            // short.
            if (frame.heard.Milliseconds() > to) return false;
            built.emplace_back(span.station);
          }
          built.back().Add(frame);
          return true;
        },
        error);
    if (!read) return fail();
    std::vector<PassFigures> passes;
    for (const PassBuilder& pass : built) passes.push_back(pass.Figures());
    // The span was widened over each touched pass, so their old versions all start inside it and
    // are replaced: two passes bridged by new frames become one.
    if (!store.ReplacePasses(span.station, from, to, passes, error)) return fail();
  }
  return store.EndWrite(true, error);
}

bool ArchiveTrend(ArchiveStore& store, const ArchiveQuery& query, int channel, TrendPer per,
                  std::vector<TrendRow>& rows, std::string& error) {
  rows.clear();
  const auto ch = static_cast<std::size_t>(channel);
  if (per == TrendPer::kPass) {
    std::vector<PassFigures> passes;
    if (!ArchivePasses(store, query, passes, error)) return false;
    for (const PassFigures& pass : passes) {
      rows.push_back({pass.first, pass.last, pass.station, pass.Undamaged(), pass.channels[ch]});
    }
    return true;
  }

  // The key's order, day and then station, is the order the rows are handed out in. A day without
  // undamaged frames gets no row.
  std::map<std::pair<std::int64_t, std::string>, TrendRow> days;
  const bool read = store.ScanRange(
      query.range, query.station,
      [&](const StoredFrame& frame) {
        if (frame.damaged) return true;
        if (per == TrendPer::kFrame) {
          // The station is copied because the frame's views end with this call.
          TrendRow row{frame.heard, frame.heard, std::string(frame.station), 0, {}};
          AddValue(row, frame.values[ch]);
          rows.push_back(std::move(row));
          return true;
        }
        const std::int64_t day = DayStart(frame.heard.Milliseconds());
        auto [it, added] = days.try_emplace({day, std::string(frame.station)});
        if (added) {
          it->second = {HeardTime::At(day, true, false),
                        HeardTime::At(day + kDayMs, true, false),
                        std::string(frame.station),
                        0,
                        {}};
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
