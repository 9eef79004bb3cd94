#include "archive/merged_passes.h"

#include <algorithm>
#include <set>

#include "report/passes.h"

namespace vesk {

std::string SameFrameKey(std::string_view line) {
  const std::size_t arrow = line.find('>');
  if (arrow == std::string_view::npos) return std::string(line);
  const std::size_t colon = line.find(':', arrow);
  if (colon == std::string_view::npos) return std::string(line);
  const std::size_t blank = line.find_last_of(" \t", arrow);
  const std::size_t from = blank == std::string_view::npos ? 0 : blank + 1;
  std::string key(line.substr(from, arrow - from));
  key += '\0';
  key += line.substr(colon + 1);
  return key;
}

void FrameMerger::HandOverFront() {
  Open& front = open_.front();
  auto it = byKey_.find(front.key);
  it->second.pop_front();  // the oldest open group of its frame is the oldest of all
  if (it->second.empty()) byKey_.erase(it);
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

  std::string key = SameFrameKey(frame.line);
  std::deque<std::uint64_t>& same = byKey_[key];
  for (const std::uint64_t id : same) {
    MergedGroup& group = open_[id - frontId_].group;
    if (std::find(group.stations.begin(), group.stations.end(), station) == group.stations.end()) {
      group.stations.push_back(station);
      return;
    }
  }
  same.push_back(frontId_ + open_.size());
  Open& added = open_.emplace_back();
  added.key = std::move(key);
  MergedGroup& group = added.group;
  group.heard = frame.heard;
  group.label = frame.label;
  group.values = frame.values;
  group.damaged = frame.damaged;
  group.source = frame.source;
  group.lineNumber = frame.lineNumber;
  group.line = frame.line;
  group.statusBits = frame.statusBits;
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
    StationShare& share = shares_[stations[index]];
    ++share.heard;
    if (group.stations.size() == 1) ++share.unique;
    if (index == group.stations.front()) ++share.first;
  }
}

MergedPass MergedPassBuilder::Pass() const {
  MergedPass pass;
  pass.figures = builder_.Figures();
  for (const auto& [name, counted] : shares_) {
    StationShare share = counted;
    share.station = name;
    share.passes = 1;
    share.groups = groups_;
    pass.shares.push_back(std::move(share));
  }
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
  const std::set<std::string, std::less<>> chosen(stations.begin(), stations.end());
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
  FrameMerger merger([&](const MergedGroup& done) {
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
  });
  const bool read = store.ScanRange(
      {query.range.fromMs, std::nullopt}, std::nullopt,
      [&](const StoredFrame& frame) {
        if (!chosen.empty() && !chosen.contains(frame.station)) return true;
        merger.Add(frame);
        return !ended;
      },
      error);
  if (!read) return false;
  merger.Finish();
  for (const MergedPassBuilder& pass : built) passes.push_back(pass.Pass());
  return true;
}

}  // namespace vesk
