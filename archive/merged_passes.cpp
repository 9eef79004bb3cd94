#include "archive/merged_passes.h"

#include <algorithm>
#include <climits>
#include <future>
#include <memory>

#include "report/passes.h"

namespace vesk {
namespace {

// The span of time read from every station at once while merging: a day holds some fifteen
// passes.
constexpr std::int64_t kMergeSpanMs = 86400000;
// The connections read at once while merging, where the store can open more than one.
constexpr std::size_t kSpanReaders = 4;

// A frame read for merging, its texts in a buffer shared by the span's frames.
struct Held {
  std::int64_t ms;
  bool fraction;
  bool damaged;
  std::size_t rank;  // the station's place in name order
  std::array<float, kChannelCount> values;
  std::size_t label, labelSize, source, sourceSize, line, lineSize, bits, bitsSize;
  std::uint64_t lineNumber;
  std::int64_t stored;
};

std::size_t Append(std::string& bytes, std::string_view text) {
  const std::size_t at = bytes.size();
  bytes.append(text);
  return at;
}

Held Keep(const StoredFrame& frame, std::size_t rank, std::string& bytes) {
  Held held{};
  held.ms = frame.heard.Milliseconds();
  held.fraction = frame.heard.HasFraction();
  held.damaged = frame.damaged;
  held.rank = rank;
  held.values = frame.values;
  held.label = Append(bytes, frame.label);
  held.labelSize = frame.label.size();
  held.source = Append(bytes, frame.source);
  held.sourceSize = frame.source.size();
  held.line = Append(bytes, frame.line);
  held.lineSize = frame.line.size();
  held.bits = Append(bytes, frame.statusBits);
  held.bitsSize = frame.statusBits.size();
  held.lineNumber = frame.lineNumber;
  held.stored = frame.stored;
  return held;
}

void View(const Held& held, std::string_view station, const std::string& bytes,
          StoredFrame& frame) {
  const std::string_view all(bytes);
  frame.station = station;
  frame.heard = HeardTime::At(held.ms, true, held.fraction);
  frame.label = all.substr(held.label, held.labelSize);
  frame.values = held.values;
  frame.damaged = held.damaged;
  frame.source = all.substr(held.source, held.sourceSize);
  frame.lineNumber = held.lineNumber;
  frame.line = all.substr(held.line, held.lineSize);
  frame.statusBits = all.substr(held.bits, held.bitsSize);
}

// One span of every station's frames in the merger's order: by time, then the station's
// name, then the order stored.
struct Span {
  std::vector<Held> held;
  std::string bytes;
  std::optional<std::int64_t> next;  // where the next span starts; none after the last
};

// Reads the frames of the stations (in name order) a span at a time. From the second span
// on, where the store can open more connections, the stations are shared among up to
// kSpanReaders of them, each read on a thread of its own, so that a server scans them at once;
// a short range never opens one.
class SpanReader {
 public:
  // `details`: each frame's source, line number and status bits too.
  SpanReader(ArchiveStore& store, const std::vector<std::string>& names, bool details)
      : store_(store), names_(names), details_(details) {}

  // The earliest time of a frame at or after `from`, or none.
  bool Earliest(std::int64_t from, std::optional<std::int64_t>& first, std::string& error) {
    first.reset();
    for (const std::string& name : names_) {
      std::optional<std::int64_t> its;
      if (!store_.EarliestFrom(name, from, its, error)) return false;
      if (its && (!first || *its < *first)) first = its;
    }
    return true;
  }

  // The span that starts at `at`, each station's frames read in its own key order and sorted.
  bool Read(std::int64_t at, Span& span, std::string& error) {
    const std::int64_t to = at > INT64_MAX - kMergeSpanMs ? INT64_MAX : at + kMergeSpanMs;
    span.held.clear();
    span.bytes.clear();
    span.next.reset();
    if (reads_++ == 1) {
      for (std::size_t r = 1; r < std::min(names_.size(), kSpanReaders); ++r) {
        ArchiveStore* more = store_.FurtherReader(r - 1);
        if (!more) break;
        more_.push_back(more);
      }
      parts_.resize(more_.size());
      errors_.resize(more_.size());
    }
    std::vector<std::future<bool>> others;
    for (std::size_t r = 1; r <= more_.size(); ++r) {
      others.push_back(std::async(std::launch::async, [this, r, at, to] {
        Span& part = parts_[r - 1];
        part.held.clear();
        part.bytes.clear();
        return ReadStations(*more_[r - 1], r, {at, to}, part, errors_[r - 1]);
      }));
    }
    bool read = ReadStations(store_, 0, {at, to}, span, error);
    for (std::size_t r = 1; r <= more_.size(); ++r) {
      const Span& part = parts_[r - 1];
      if (!others[r - 1].get() && read) {
        error = errors_[r - 1];
        read = false;
      }
      const std::size_t base = span.bytes.size();
      span.bytes += part.bytes;
      for (Held held : part.held) {
        held.label += base;
        held.source += base;
        held.line += base;
        held.bits += base;
        span.held.push_back(held);
      }
    }
    if (!read) return false;
    std::sort(span.held.begin(), span.held.end(), [](const Held& a, const Held& b) {
      if (a.ms != b.ms) return a.ms < b.ms;
      return a.rank != b.rank ? a.rank < b.rank : a.stored < b.stored;
    });
    if (to == INT64_MAX) return true;
    // After an empty span the next one starts at the next frame, across a gap of any length.
    if (!span.held.empty()) {
      span.next = to;
      return true;
    }
    return Earliest(to, span.next, error);
  }

 private:
  // The stations of ranks first, first + readers, ... from `store` into `part`.
  bool ReadStations(ArchiveStore& store, std::size_t first, const TimeRange& range, Span& part,
                    std::string& error) const {
    for (std::size_t rank = first; rank < names_.size(); rank += 1 + more_.size()) {
      const bool read = store.ScanStationSpan(
          names_[rank], range, details_,
          [&](const StoredFrame& frame) {
            part.held.push_back(Keep(frame, rank, part.bytes));
            return true;
          },
          error);
      if (!read) return false;
    }
    return true;
  }

  ArchiveStore& store_;
  const std::vector<std::string>& names_;
  bool details_;
  int reads_ = 0;                    // the spans read so far
  std::vector<ArchiveStore*> more_;  // the connections beside store_, the store's own
  std::vector<Span> parts_;          // what each of them read
  std::vector<std::string> errors_;  // and why it failed
};

}  // namespace

namespace {

// SameFrameKey into `key`, whose memory is kept from one call to the next.
void PutSameFrameKey(std::string_view line, std::string& key) {
  key.clear();
  const std::size_t arrow = line.find('>');
  const std::size_t colon = arrow == std::string_view::npos ? arrow : line.find(':', arrow);
  if (colon == std::string_view::npos) {
    key.assign(line);
    return;
  }
  std::size_t from = arrow;
  while (from > 0 && line[from - 1] != ' ' && line[from - 1] != '\t') --from;
  key.append(line.substr(from, arrow - from));
  key += '\0';
  key.append(line.substr(colon + 1));
}

}  // namespace

std::string SameFrameKey(std::string_view line) {
  std::string key;
  PutSameFrameKey(line, key);
  return key;
}

void FrameMerger::HandOverFront() {
  Open& front = open_.front();
  // The oldest open group of its frame is the oldest of all.
  Chain& chain = front.key->second;
  chain.first = front.nextSame;
  if (chain.first == kNone) byKey_.erase(front.key->first);
  done_(front.group);
  open_.pop_front();
  ++frontId_;
}

void FrameMerger::Add(const StoredFrame& frame) {
  const std::int64_t now = frame.heard.Milliseconds();
  while (!open_.empty() && open_.front().group.heard.Milliseconds() + kSameFrameWindowMs < now) {
    HandOverFront();
  }
  auto named = std::find(stations_.begin(), stations_.end(), frame.station);
  if (named == stations_.end()) {
    stations_.emplace_back(frame.station);
    named = stations_.end() - 1;
  }
  const auto station = static_cast<std::size_t>(named - stations_.begin());

  PutSameFrameKey(frame.line, key_);
  auto same = byKey_.find(key_);
  if (same != byKey_.end()) {
    for (std::uint64_t id = same->second.first; id != kNone;) {
      Open& open = open_[id - frontId_];
      std::vector<std::size_t>& heard = open.group.stations;
      if (std::find(heard.begin(), heard.end(), station) == heard.end()) {
        heard.push_back(station);
        return;
      }
      id = open.nextSame;
    }
  } else {
    same = byKey_.emplace(key_, Chain{}).first;
  }
  // A frame's entry is there only while it has an open group: its last is open still.
  const std::uint64_t id = frontId_ + open_.size();
  Chain& chain = same->second;
  if (chain.first == kNone) {
    chain.first = id;
  } else {
    open_[chain.last - frontId_].nextSame = id;
  }
  chain.last = id;
  Open& added = open_.emplace_back();
  added.key = &*same;
  MergedGroup& group = added.group;
  group.heard = frame.heard;
  group.label = frame.label;
  group.values = frame.values;
  group.damaged = frame.damaged;
  if (lines_) {
    group.source = frame.source;
    group.lineNumber = frame.lineNumber;
    group.line = frame.line;
    group.statusBits = frame.statusBits;
  }
  group.stations = {station};
}

void FrameMerger::Finish() {
  while (!open_.empty()) HandOverFront();
}

std::optional<std::uint64_t> StationShare::LossTenthsPercent() const {
  if (groups == 0) return std::nullopt;
  const std::uint64_t missing = groups - heard;
  return (missing * 2000 + groups) / (2 * groups);
}

void MergedPassBuilder::Add(const MergedGroup& group, const std::vector<std::string>& stations) {
  StoredFrame frame;
  frame.heard = group.heard;
  frame.label = group.label;
  frame.values = group.values;
  frame.damaged = group.damaged;
  builder_.Add(frame);
  ++groups_;
  for (const std::size_t index : group.stations) {
    if (index >= shares_.size()) shares_.resize(index + 1);
    StationShare& share = shares_[index];
    if (share.heard == 0) share.station = stations[index];
    ++share.heard;
    if (group.stations.size() == 1) ++share.unique;
    if (index == group.stations.front()) ++share.first;
  }
}

MergedPass MergedPassBuilder::Pass() const {
  MergedPass pass;
  pass.figures = builder_.Figures();
  for (const StationShare& counted : shares_) {
    if (counted.heard == 0) continue;
    StationShare& share = pass.shares.emplace_back(counted);
    share.passes = 1;
    share.groups = groups_;
  }
  std::sort(pass.shares.begin(), pass.shares.end(),
            [](const StationShare& a, const StationShare& b) { return a.station < b.station; });
  return pass;
}

std::vector<StationShare> Coverage(const std::vector<MergedPass>& passes) {
  std::map<std::string, StationShare> sums;
  for (const MergedPass& pass : passes) {
    for (const StationShare& share : pass.shares) {
      StationShare& sum = sums[share.station];
      sum.station = share.station;
      sum.passes += share.passes;
      sum.heard += share.heard;
      sum.unique += share.unique;
      sum.first += share.first;
      sum.groups += share.groups;
    }
  }
  std::vector<StationShare> shares;
  for (auto& [name, share] : sums) shares.push_back(std::move(share));
  return shares;
}

bool ArchiveMergedPasses(ArchiveStore& store, const ArchiveQuery& query,
                         const std::vector<std::string>& stations, std::vector<MergedPass>& passes,
                         std::string& error, const MergedGroupVisitor& group) {
  passes.clear();
  std::vector<std::string> names = stations;
  if (names.empty() && !store.Stations(names, error)) return false;

  PassCut cut(query.passGapMs);
  // A merged pass that starts before the range is not in it: the groups of the range up to
  // the next cut belong to it.
  bool inPass = true;
  if (query.range.fromMs) {
    std::optional<std::int64_t> latest;
    for (const std::string& name : names) {
      std::optional<std::int64_t> before;
      if (!store.LatestBefore(name, *query.range.fromMs, before, error)) return false;
      if (before && (!latest || *before > *latest)) latest = before;
    }
    if (latest) {
      cut.StartsPass(HeardTime::At(*latest, true, false));
      inPass = false;
    }
  }
  std::vector<MergedPassBuilder> built;
  bool ended = false;
  FrameMerger merger(
      [&](const MergedGroup& done) {
        if (ended) return;
        if (cut.StartsPass(done.heard)) {
          if (query.range.toMs && done.heard.Milliseconds() >= *query.range.toMs) {
            ended = true;
            return;
          }
          inPass = true;
          built.emplace_back();
        }
        if (!inPass) return;
        built.back().Add(done, merger.Stations());
        if (group) group(done, built.size() - 1, merger.Stations());
      },
      static_cast<bool>(group));

  // The stations' frames are read a span at a time, the next span on a thread of its own
  // while the merger folds this one, so that the store's reading and the merging overlap.
  std::sort(names.begin(), names.end());
  SpanReader reader(store, names, static_cast<bool>(group));
  std::optional<std::int64_t> at;
  if (!reader.Earliest(query.range.fromMs.value_or(INT64_MIN), at, error)) return false;
  Span current, ahead;
  if (at && !reader.Read(*at, current, error)) return false;
  for (bool more = at.has_value(); more;) {
    std::future<bool> next;
    std::string nextError;
    if (current.next) {
      const std::int64_t from = *current.next;
      next =
          std::async(std::launch::async, [&, from] { return reader.Read(from, ahead, nextError); });
    }
    StoredFrame frame;
    for (const Held& h : current.held) {
      View(h, names[h.rank], current.bytes, frame);
      merger.Add(frame);
      if (ended) break;
    }
    more = next.valid();
    if (more && !next.get()) {
      error = nextError;
      return false;
    }
    more = more && !ended;
    std::swap(current, ahead);
  }
  merger.Finish();
  for (const MergedPassBuilder& pass : built) passes.push_back(pass.Pass());
  return true;
}

}  // namespace vesk
