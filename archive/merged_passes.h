#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "archive/archive.h"
#include "archive/pass_builder.h"

namespace vesk {

// Arrivals of different stations this close after a group's first arrival (30 s exactly
// included) can be the same frame: the network's own duplicate window. The satellite's counter
// wraps every 1000 frames, so its number alone never names a frame.
inline constexpr std::int64_t kSameFrameWindowMs = 30000;

// What names a frame across stations: the packet's source call (the word that ends at the
// line's first '>') and its information field (the text after the first ':' that follows
// that '>'), so that the paths, which differ from station to station, do not count. A line
// without a '>' and a ':' after it is named by all of its bytes.
[[nodiscard]] std::string SameFrameKey(std::string_view line);

// One frame of a merged pass: its first arrival, and every station that heard it.
struct MergedGroup {
  HeardTime heard;  // the first arrival's instant
  std::string label;
  std::array<float, kChannelCount> values{};
  bool damaged = false;
  std::string source;  // the first arrival's source, line number, line and status bits
  std::uint64_t lineNumber = 0;
  std::string line;
  std::string statusBits;
  // The stations that heard it, by their index into FrameMerger::Stations(); the one that
  // heard it first (ties: the name that sorts first) comes first.
  std::vector<std::size_t> stations;
};

// Folds the arrivals of several stations into groups, one per frame. In time order, an
// arrival joins the earliest open group of the same frame that holds no arrival of its own
// station yet, else it starts a group: a station's own repeat is never folded. Groups are
// handed over in the order of their first arrivals, each once no arrival can join it any more.
class FrameMerger {
 public:
  using GroupDone = std::function<void(const MergedGroup&)>;
  // `lines`: each group keeps its first arrival's source, line and status bits; without them
  // (what the figures alone need) those stay empty.
  explicit FrameMerger(GroupDone done, bool lines = true) : done_(std::move(done)), lines_(lines) {}

  // The next arrival: by heard time, then station name.
  void Add(const StoredFrame& frame);
  // Hands over the groups still open.
  void Finish();
  [[nodiscard]] const std::vector<std::string>& Stations() const { return stations_; }

 private:
  static constexpr std::uint64_t kNone = UINT64_MAX;
  // The open groups of one frame, oldest first, by their numbers: each names the next.
  struct Chain {
    std::uint64_t first = kNone;
    std::uint64_t last = kNone;
  };
  using Keys = std::unordered_map<std::string, Chain>;
  struct Open {
    MergedGroup group;
    Keys::value_type* key = nullptr;  // its frame's entry in byKey_
    std::uint64_t nextSame = kNone;   // the next open group of the same frame
  };
  void HandOverFront();

  GroupDone done_;
  bool lines_;
  std::vector<std::string> stations_;
  std::deque<Open> open_;      // in the order of their first arrivals
  std::uint64_t frontId_ = 0;  // the number of open_.front(); each group's number is its place
  Keys byKey_;                 // elements stay put as the map grows
  std::string key_;            // the arrival's key, kept to spare its memory
};

// A station's share of merged passes: in how many it heard a frame, the frames (groups) it is
// in, those only it is in, those it heard first, and the groups of its passes.
struct StationShare {
  std::string station;
  std::uint64_t passes = 0;
  std::uint64_t heard = 0;
  std::uint64_t unique = 0;
  std::uint64_t first = 0;
  std::uint64_t groups = 0;
  // The share of the groups of its passes that it is not in, in tenths of a per cent rounded
  // half up as the pass summary rounds; none without a group.
  [[nodiscard]] std::optional<std::uint64_t> LossTenthsPercent() const;
};

// A merged pass: the figures of a pass over its groups (heard is the number of groups, its
// loss what no station heard), and each station's share, by station name.
struct MergedPass {
  PassFigures figures;
  std::vector<StationShare> shares;
};

// Adds the groups of one merged pass, in order.
class MergedPassBuilder {
 public:
  void Add(const MergedGroup& group, const std::vector<std::string>& stations);
  [[nodiscard]] MergedPass Pass() const;

 private:
  PassBuilder builder_{""};
  std::uint64_t groups_ = 0;
  std::vector<StationShare> shares_;  // by the stations' indices; heard 0: not in the pass
};

// Each station's share over all of `passes`, by station name.
[[nodiscard]] std::vector<StationShare> Coverage(const std::vector<MergedPass>& passes);

// Gets a group of a merged pass, the pass's index (from 0) and the station names that the
// group's indices refer to.
using MergedGroupVisitor = std::function<void(const MergedGroup&, std::size_t pass,
                                              const std::vector<std::string>& stations)>;

// The merged passes of the archive whose start lies in the query's range (oldest first; their
// figures cover the whole pass), over the frames of `stations` (all when empty; the query's
// own station is not used), cut where groups are more than the query's gap apart. `group`, when
// given, gets each group of those passes in order. False with the reason in `error` when the
// store fails.
bool ArchiveMergedPasses(ArchiveStore& store, const ArchiveQuery& query,
                         const std::vector<std::string>& stations, std::vector<MergedPass>& passes,
                         std::string& error, const MergedGroupVisitor& group = {});

}  // namespace vesk
