#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_row.h"
#include "archive/line_digest.h"
#include "core/channels.h"
#include "core/heard_time.h"
#include "core/pass_tally.h"

namespace vesk {

// The schema's version, kept in the archive file; an upgrade from each older version runs
// once, in order, and a file of a newer version is refused.
inline constexpr int kArchiveSchemaVersion = 1;

// One arrival to store: its row, the digest of its line, and how many arrivals of the same
// station, instant and line came before it in its run (0 for the first). Station, instant,
// digest and that number are its key: an arrival is kept once, whatever run brings it.
struct Arrival {
  ArchiveRow row;
  LineDigest digest{};
  std::uint32_t occurrence = 0;
};

// What a stored batch added.
struct StoreCounts {
  std::uint64_t stored = 0;       // arrivals new to the archive
  std::uint64_t alreadyKept = 0;  // arrivals it held already
};

// A frame read back. The views are valid only during the call that hands it over.
struct StoredFrame {
  std::string_view station;
  HeardTime heard;
  std::string_view label;
  std::array<float, kChannelCount> values{};
  bool damaged = false;
  // Filled only by ScanRange and ScanStationRange:
  std::string_view source;
  std::uint64_t lineNumber = 0;
  std::string_view line;
  std::string_view statusBits;
  // Filled only by ScanStationRange: the order stored, which orders the arrivals of one
  // instant.
  std::int64_t stored = 0;
};

// Milliseconds since 1970-01-01T00:00:00Z; `from` inclusive, `to` exclusive, none: no bound.
struct TimeRange {
  std::optional<std::int64_t> fromMs;
  std::optional<std::int64_t> toMs;

  [[nodiscard]] bool Holds(std::int64_t ms) const {
    return (!fromMs || ms >= *fromMs) && (!toMs || ms < *toMs);
  }
};

// The figures of one pass of one station: the pass summary's, with each channel's minimum, mean
// and maximum over the pass's undamaged frames.
struct PassFigures {
  std::string station;
  HeardTime first;  // the earliest and the latest time of the pass
  HeardTime last;
  std::uint64_t heard = 0;
  std::uint64_t missed = 0;
  std::uint64_t repeated = 0;
  std::uint64_t outOfOrder = 0;
  std::uint64_t notNumbered = 0;
  std::uint64_t damaged = 0;
  std::optional<std::uint64_t> lossTenthsPercent;  // none when no frame was numbered
  std::array<ChannelFigures, kChannelCount> channels{};
  [[nodiscard]] std::uint64_t Undamaged() const { return heard - damaged; }
};

// A time span of one station whose passes must be made again from its frames: frames were
// stored there since the passes were last made.
struct DirtySpan {
  std::string station;
  std::int64_t fromMs = 0;
  std::int64_t toMs = 0;
};

// Hands each frame over; false stops the scan there.
using FrameVisitor = std::function<bool(const StoredFrame&)>;

// Where the archive's frames live. Every operation reports a failure by returning false with
// the reason in `error`; the store is then still usable for the next call.
class ArchiveStore {
 public:
  virtual ~ArchiveStore() = default;

  // Stores `batch` in one transaction, each arrival that the archive does not hold yet; a
  // failed batch stores nothing.
  virtual bool Store(std::span<const Arrival> batch, StoreCounts& counts, std::string& error) = 0;
  // The names of the stations that have frames, in byte order.
  virtual bool Stations(std::vector<std::string>& names, std::string& error) = 0;
  // The frames of `station` heard at or after `fromMs` (all when none), in pass order: by
  // heard time, the arrivals of one instant in the order they were stored. Only the station,
  // time, label, values and damaged flag are filled.
  virtual bool ScanStation(const std::string& station, std::optional<std::int64_t> fromMs,
                           const FrameVisitor& each, std::string& error) = 0;
  // The latest heard time of `station` before `beforeMs`, or none.
  virtual bool LatestBefore(const std::string& station, std::int64_t beforeMs,
                            std::optional<std::int64_t>& latest, std::string& error) = 0;
  // The earliest heard time of `station` at or after `fromMs`, or none. By default the first
  // frame ScanStationRange hands over; a store whose scans fetch many rows at a time asks for
  // the one time alone.
  virtual bool EarliestFrom(const std::string& station, std::int64_t fromMs,
                            std::optional<std::int64_t>& earliest, std::string& error) {
    earliest.reset();
    return ScanStationRange(
        station, {fromMs, std::nullopt},
        [&](const StoredFrame& frame) {
          earliest = frame.heard.Milliseconds();
          return false;
        },
        error);
  }
  // Every frame heard in `range` (of `station` only, when given) with all its fields, by heard
  // time, then station name, then the order stored.
  virtual bool ScanRange(const TimeRange& range, const std::optional<std::string>& station,
                         const FrameVisitor& each, std::string& error) = 0;

  // The frames of `station` heard in `range` with all their fields, by heard time; the arrivals
  // of one instant in any order, their `stored` giving the order they were stored. What the
  // passes merged across stations read, a station and a span at a time, in key order.
  virtual bool ScanStationRange(const std::string& station, const TimeRange& range,
                                const FrameVisitor& each, std::string& error) = 0;
  // As ScanStationRange, but without each frame's source, line number and status bits when
  // `details` is false: what merging reads when no group's first arrival is shown. A store
  // that sends each field over a connection spares the ones not needed; by default
  // ScanStationRange.
  virtual bool ScanStationSpan(const std::string& station, const TimeRange& range, bool /*details*/,
                               const FrameVisitor& each, std::string& error) {
    return ScanStationRange(station, range, each, error);
  }

  // The `index`th further connection to the same archive (from 0), to read from on another
  // thread beside this one: a server then works on several scans at once. It is opened on first
  // use and kept while this store is open, so that a reader asking again and again (a window
  // refreshing at each announcement) does not connect each time. None (the default) where the
  // store has no such thing or it cannot be opened.
  virtual ArchiveStore* FurtherReader(std::size_t /*index*/) { return nullptr; }

  // The passes at the usual gap, kept beside the frames so that listing them reads no frame.
  // Store marks the span of each station's new frames dirty in its own transaction; a writer
  // then makes the passes of the dirty spans again inside one write transaction
  // (BeginWrite, DirtySpans, CachedPasses, ScanStation, ReplacePasses, EndWrite).
  virtual bool BeginWrite(std::string& error) = 0;
  // Commits the write transaction, or rolls it back when `commit` is false.
  virtual bool EndWrite(bool commit, std::string& error) = 0;
  virtual bool DirtySpans(std::vector<DirtySpan>& spans, std::string& error) = 0;
  // Whether `station` has a dirty span: its kept passes may then be out of date.
  virtual bool StationDirty(const std::string& station, bool& dirty, std::string& error) = 0;
  // The kept passes of `station` that end at or after `fromMs` and start at or before `toMs`,
  // by start.
  virtual bool CachedPasses(const std::string& station, std::int64_t fromMs, std::int64_t toMs,
                            std::vector<PassFigures>& passes, std::string& error) = 0;
  // Replaces the kept passes of `station` that start in [fromMs, toMs] by `passes`, and
  // forgets the station's dirty spans.
  virtual bool ReplacePasses(const std::string& station, std::int64_t fromMs, std::int64_t toMs,
                             const std::vector<PassFigures>& passes, std::string& error) = 0;
};

}  // namespace vesk
