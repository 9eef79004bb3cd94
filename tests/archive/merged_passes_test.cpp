// Passes merged across stations: which arrivals are one frame, and the merged figures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/merged_passes.h"

namespace vesk {
namespace {

TEST(SameFrameKeyTest, SourceCallAndInformationFieldOnly) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"2026-12-01T12:00:00Z VESK>APRS,ARISS,qAR,DL1ABC:T#001,1,2",
       "2026-12-01T12:00:09Z VESK>APRS,WIDE2-1:T#001,1,2", true},
      {"12:00:00 VESK>APRS:T#001,1,2", "2026-12-01T12:00:00Z VESK>APRS:T#001,1,3", false},
      {"2026-12-01T12:00:00Z VESK>APRS:T#001,1,2", "2026-12-01T12:00:00Z VESKB>APRS:T#001,1,2",
       false},
      // The first ':' after the '>' starts the field, whatever the time before it holds.
      {"12:00:00 VESK>APRS:T#001:x", "12:00:05 VESK>CQ:T#001:x", true},
      {"no arrow: T#001", "no arrow: T#001", true},
      {"no arrow: T#001", "no arrow:  T#001", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    EXPECT_EQ(SameFrameKey(c.a) == SameFrameKey(c.b), c.same);
  }
}

// An arrival: station, seconds after noon, the frame's label (its information field).
struct Heard {
  const char* station;
  int second;
  const char* label;
};

// The groups the merger makes of `arrivals`, each as "LABEL@SECOND:A+B" (the first hearer
// first).
std::vector<std::string> Groups(const std::vector<Heard>& arrivals) {
  std::vector<std::string> groups;
  std::vector<std::string> lines;
  FrameMerger merger([&](const MergedGroup& group) {
    std::string text = group.label + "@" +
                       std::to_string((group.heard.Milliseconds() - 1796126400000) / 1000) + ":";
    for (std::size_t i = 0; i < group.stations.size(); ++i) {
      text += (i ? "+" : "") + merger.Stations()[group.stations[i]];
    }
    groups.push_back(text);
  });
  for (const Heard& heard : arrivals) {
    // Each station's path differs; only the source call and the field make the frame.
    const std::string line = std::string("VESK>APRS,qAR,") + heard.station + ":" + heard.label;
    StoredFrame frame;
    frame.station = heard.station;
    frame.heard = HeardTime::At(1796126400000 + std::int64_t{heard.second} * 1000, true, false);
    frame.label = heard.label;
    frame.line = line;
    merger.Add(frame);
  }
  merger.Finish();
  return groups;
}

TEST(FrameMergerTest, FoldsEachFrameOfSeveralStationsOnce) {
  struct Case {
    const char* name;
    std::vector<Heard> arrivals;  // in time order, ties by station name
    std::vector<std::string> groups;
  };
  const std::vector<Case> cases = {
      {"two stations, overlapping",
       {{"A", 0, "T#001"}, {"B", 0, "T#001"}, {"A", 10, "T#002"}, {"B", 20, "T#003"}},
       {"T#001@0:A+B", "T#002@10:A", "T#003@20:B"}},
      {"three stations, disjoint",
       {{"A", 0, "T#001"}, {"B", 10, "T#002"}, {"C", 20, "T#003"}},
       {"T#001@0:A", "T#002@10:B", "T#003@20:C"}},
      {"three stations, one frame, the tie goes to the name first",
       {{"A", 5, "T#001"}, {"B", 5, "T#001"}, {"C", 6, "T#001"}},
       {"T#001@5:A+B+C"}},
      {"30 s exactly is within, 31 s is not",
       {{"A", 0, "T#001"}, {"B", 30, "T#001"}, {"A", 100, "T#002"}, {"B", 131, "T#002"}},
       {"T#001@0:A+B", "T#002@100:A", "T#002@131:B"}},
      {"a station's own repeat within 30 s stays a repeat, and another station's copy joins "
       "the earliest group",
       {{"A", 0, "T#001"}, {"A", 5, "T#001"}, {"B", 8, "T#001"}, {"B", 9, "T#001"}},
       {"T#001@0:A+B", "T#001@5:A+B"}},
      {"a repeat beyond 30 s is a frame of its own",
       {{"A", 0, "T#001"}, {"B", 2, "T#001"}, {"A", 40, "T#001"}},
       {"T#001@0:A+B", "T#001@40:A"}},
      {"a station whose clock runs 10 s late hears the same frames",
       {{"A", 0, "T#001"}, {"A", 5, "T#002"}, {"B", 10, "T#001"}, {"B", 15, "T#002"}},
       {"T#001@0:A+B", "T#002@5:A+B"}},
      {"a frame only one station heard",
       {{"A", 0, "T#001"},
        {"B", 0, "T#001"},
        {"B", 5, "T#002"},
        {"A", 10, "T#003"},
        {"B", 10, "T#003"}},
       {"T#001@0:A+B", "T#002@5:B", "T#003@10:A+B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Groups(c.arrivals), c.groups);
  }
}

// The counter wraps: 1000 frames later it shows 001 again, a frame of its own; a station whose
// clock runs 10 s late folds each with the right one.
TEST(FrameMergerTest, TheCountersWrapMakesANewFrame) {
  std::vector<Heard> arrivals;
  std::vector<std::string> labels;
  for (int i = 0; i < 1002; ++i) {
    char label[8];
    std::snprintf(label, sizeof label, "T#%03d", i % 1000);
    labels.push_back(label);
  }
  for (int i = 0; i < 1002; ++i) {
    arrivals.push_back({"A", i * 2, labels[static_cast<std::size_t>(i)].c_str()});
  }
  std::vector<Heard> merged;
  std::size_t b = 0;
  for (const Heard& a : arrivals) {
    while (b < arrivals.size() && arrivals[b].second + 10 <= a.second) {
      merged.push_back({"B", arrivals[b].second + 10, arrivals[b].label});
      ++b;
    }
    merged.push_back(a);
  }
  for (; b < arrivals.size(); ++b)
    merged.push_back({"B", arrivals[b].second + 10, arrivals[b].label});
  const std::vector<std::string> groups = Groups(merged);
  ASSERT_EQ(groups.size(), 1002u);
  EXPECT_EQ(groups[1], "T#001@2:A+B");
  EXPECT_EQ(groups[1001], "T#001@2002:A+B");
}

TEST(MergedPassBuilderTest, FiguresOverGroupsAndEachStationsShare) {
  const std::vector<std::string> names = {"A", "B", "C"};
  MergedPassBuilder builder;
  const auto add = [&](const char* label, std::vector<std::size_t> stations) {
    MergedGroup group;
    group.label = label;
    group.heard = HeardTime::At(
        1796126400000 + static_cast<std::int64_t>(builder.Pass().figures.heard) * 5000, true,
        false);
    group.stations = std::move(stations);
    builder.Add(group, names);
  };
  add("T#001", {0, 1});
  add("T#002", {1});
  add("T#004", {2, 0});  // T#003 nobody heard
  add("T#005", {0, 1, 2});
  const MergedPass pass = builder.Pass();
  EXPECT_EQ(pass.figures.heard, 4u);
  EXPECT_EQ(pass.figures.missed, 1u);
  EXPECT_EQ(pass.figures.lossTenthsPercent, 200u);  // 1 of 5
  ASSERT_EQ(pass.shares.size(), 3u);
  const auto text = [](const StationShare& s) {
    return s.station + " " + std::to_string(s.passes) + " " + std::to_string(s.heard) + " " +
           std::to_string(s.unique) + " " + std::to_string(s.first) + " " +
           std::to_string(s.LossTenthsPercent().value_or(9999));
  };
  EXPECT_EQ(text(pass.shares[0]), "A 1 3 0 2 250");
  EXPECT_EQ(text(pass.shares[1]), "B 1 3 1 1 250");
  EXPECT_EQ(text(pass.shares[2]), "C 1 2 0 1 500");
  // Over two passes, a station's loss counts the groups of the passes it is in only.
  const std::vector<StationShare> coverage = Coverage({pass, pass});
  EXPECT_EQ(text(coverage[2]), "C 2 4 0 2 500");
}

}  // namespace
}  // namespace vesk
