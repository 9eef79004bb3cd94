#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_row.h"
#include "archive/line_digest.h"
#include "core/channels.h"
#include "core/heard_time.h"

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
  // Filled only by ScanRange:
  std::string_view source;
  std::uint64_t lineNumber = 0;
  std::string_view line;
  std::string_view statusBits;
};

// Milliseconds since 1970-01-01T00:00:00Z; `from` inclusive, `to` exclusive, none: no bound.
struct TimeRange {
  std::optional<std::int64_t> fromMs;
  std::optional<std::int64_t> toMs;

  [[nodiscard]] bool Holds(std::int64_t ms) const {
    return (!fromMs || ms >= *fromMs) && (!toMs || ms < *toMs);
  }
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
  // Every frame heard in `range` (of `station` only, when given) with all its fields, by heard
  // time, then station name, then the order stored.
  virtual bool ScanRange(const TimeRange& range, const std::optional<std::string>& station,
                         const FrameVisitor& each, std::string& error) = 0;
};

}  // namespace vesk
