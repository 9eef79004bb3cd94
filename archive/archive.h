#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "archive/archive_row.h"
#include "archive/archive_store.h"
#include "core/pass_tally.h"
#include "report/passes.h"

namespace vesk {

// The most arrivals one transaction holds during a log's run: a kill loses at most this many
// of the log's frames from the archive, and running the log again brings them back.
inline constexpr std::size_t kArchiveBatchFrames = 10000;

// Numbers the arrivals of a run: how many arrivals of the same station, instant and line came
// before each in the run, which makes the arrival's key with the other three.
class ArrivalNumbering {
 public:
  void Reset();
  [[nodiscard]] Arrival Number(ArchiveRow row);

 private:
  // The station by its place in `stations_`, the run's stations (mostly one).
  struct Seen {
    LineDigest digest;
    std::int64_t ms;
    std::size_t station;
    bool operator==(const Seen&) const = default;
  };
  struct SeenHash {
    std::size_t operator()(const Seen& key) const {
      std::size_t hash;
      std::memcpy(&hash, key.digest.data(), sizeof hash);  // the digest is spread already
      return hash ^ static_cast<std::size_t>(key.ms) ^ key.station;
    }
  };
  std::unordered_map<Seen, std::uint32_t, SeenHash> seen_;
  std::vector<std::string> stations_;
};

// Writes the rows of runs into a store, in transactions of at most kArchiveBatchFrames rows,
// and counts what was new. Once a write fails the writer takes no further rows, like a side
// file that failed: the run goes on without it, and Error() says why.
class ArchiveWriter : public ArchiveRowSink {
 public:
  explicit ArchiveWriter(ArchiveStore& store, std::size_t batchFrames = kArchiveBatchFrames)
      : store_(store), batchFrames_(batchFrames) {}

  // A run starts: the numbers of identical arrivals count from 0 again, and so do Counts().
  void StartRun() override;
  // One frame of the run, stored with the next commit at the latest.
  void Add(ArchiveRow row) override;
  // Stores the rows taken since the last commit, in one transaction, then makes the passes of
  // what the run stored since the last commit again. A full batch is stored as it fills, and
  // its passes made with the next commit: once per run or look, not once per batch.
  void Commit() override;

  [[nodiscard]] const StoreCounts& Counts() const { return counts_; }
  // Why the archive stopped taking rows; empty while it takes them.
  [[nodiscard]] const std::string& Error() const { return error_; }

 private:
  ArchiveStore& store_;
  std::size_t batchFrames_;
  std::vector<Arrival> pending_;
  ArrivalNumbering numbering_;
  StoreCounts counts_;
  std::string error_;
  bool storedSinceRefresh_ = false;

  void StorePending();
};

// What a reading command asks for.
struct ArchiveQuery {
  TimeRange range;
  std::optional<std::string> station;  // one station, or all
  std::int64_t passGapMs = std::int64_t{kDefaultPassGapMinutes} * 60000;
};

// A row of a trend: one pass, one station's day or one frame, with the channel's minimum,
// mean and maximum over its undamaged frames (one frame: all three its value).
struct TrendRow {
  HeardTime start;  // the pass's first time, the day's 00:00:00Z, the frame's time
  HeardTime end;    // the pass's last time, the next day's 00:00:00Z, the frame's time
  std::string station;
  std::uint64_t frames = 0;  // undamaged frames; the figures mean nothing when 0
  ChannelFigures figures;
};

enum class TrendPer { kPass, kDay, kFrame };

// The archive's questions, the same over any store.
// Every function returns false with the reason in `error` when the store fails.

// The passes whose start lies in the range, oldest first, ties by station name; their
// figures cover the whole pass, also past the range's end. At the usual gap they are the kept
// ones, where no dirty span leaves them out of date; otherwise they are made from the frames.
bool ArchivePasses(ArchiveStore& store, const ArchiveQuery& query, std::vector<PassFigures>& passes,
                   std::string& error);

// Makes the kept passes of every dirty span again from the frames, in one write transaction.
bool RefreshPasses(ArchiveStore& store, std::string& error);

// Channel `channel` (0 to 4) over the range, leaving damaged frames out: per pass (the passes
// ArchivePasses lists, with their undamaged frames), per UTC day and station (the frames heard in
// the range; by day, then station name) or per frame (by heard time, then station name).
bool ArchiveTrend(ArchiveStore& store, const ArchiveQuery& query, int channel, TrendPer per,
                  std::vector<TrendRow>& rows, std::string& error);

// Every frame heard in the range, by heard time, then station name, then the order stored.
bool ArchiveExport(ArchiveStore& store, const ArchiveQuery& query, const FrameVisitor& each,
                   std::string& error);

}  // namespace vesk
