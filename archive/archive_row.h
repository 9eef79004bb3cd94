#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/channels.h"
#include "core/heard_time.h"

namespace vesk {

// One frame as it arrived, as the archive keeps it: who heard it, where it was read, the
// tagged line's bytes, and the frame decoded from it.
struct ArchiveRow {
  std::string station;  // the receiving station's name
  std::string source;   // the log's absolute path or the link's address
  std::string line;     // the tagged line's bytes exactly as read, without its end mark
  std::uint64_t lineNumber = 0;
  HeardTime heard;  // always an instant (UTC); a row is never made from a clock time alone
  std::string label;
  std::optional<int> sequence;  // none for labels not numbered
  std::array<float, kChannelCount> values{};
  std::string statusBits;
  bool damaged = false;
};

// Where a run's rows go: an ArchiveWriter, a queue to one on another thread, or a server's
// writer that holds them while the server is away. StartRun when a run starts, each frame's
// row, Commit after each look (following, listening) and at the end.
class ArchiveRowSink {
 public:
  virtual ~ArchiveRowSink() = default;
  // A run starts: the numbers of identical arrivals count from 0 again.
  virtual void StartRun() = 0;
  virtual void Add(ArchiveRow row) = 0;
  // Stores the rows taken since the last commit.
  virtual void Commit() = 0;
};

}  // namespace vesk
