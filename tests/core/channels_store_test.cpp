#include <gtest/gtest.h>

#include <iterator>
#include <stdexcept>
#include <string>

#include "core/channels.h"
#include "core/line_decoder.h"
#include "core/number_text.h"
#include "tests/test_support.h"

namespace vesk {
namespace {

using ChannelTableTest = SessionTest;
using FrameStoreTest = SessionTest;

TEST_F(ChannelTableTest, InitChannelsWritesTheFiveRows) {
  session.channels[2].Name = "scribbled";
  session.channels[0].conversion.divide = 3;
  InitChannels(session.channels);

  const ChannelTable& ch = session.channels;
  EXPECT_EQ(ch[0].Name, "Bus Voltage        ");
  EXPECT_EQ(ch[1].Name, "Solar Current      ");
  EXPECT_EQ(ch[2].Name, "Battery Current    ");
  EXPECT_EQ(ch[3].Name, "Load Current       ");
  EXPECT_EQ(ch[4].Name, "TX Temp            ");
  for (const ChannelDef& c : ch) EXPECT_EQ(c.Name.size(), 19u);
  EXPECT_EQ(ch[0].Unit, "V");
  EXPECT_EQ(ch[1].Unit, "mA");
  EXPECT_EQ(ch[4].Unit,
            "\xB0"
            "C");
  // Each channel's conversion: the voltage is divided by 10, the currents doubled, and the
  // temperature follows its curve.
  EXPECT_EQ(LinearValue(ch[0].conversion, "3"), 0.3);
  EXPECT_EQ(LinearValue(ch[1].conversion, "40"), 80);
  EXPECT_EQ(ch[4].conversion.kind, Conversion::Kind::kTemperature);
}

TEST_F(ChannelTableTest, InitChannelsLeavesFramesAlone) {
  ASSERT_TRUE(DecodeReport(session, "VESK T#005,1,2,3,4,5,1"));
  InitChannels(session.channels);
  EXPECT_EQ(session.frameList.Count(), 1u);
  EXPECT_EQ(session.frames[5].StatusBits, "1");
}

TEST_F(FrameStoreTest, StartsWithEmptySlots) {
  EXPECT_EQ(session.frames.size(), 1000u);
  for (const FrameRecord& slot : session.frames) {
    EXPECT_TRUE(slot.Text.empty());
    EXPECT_TRUE(slot.StatusBits.empty());
    for (const float v : slot.Values) EXPECT_EQ(v, 0);
  }
  EXPECT_EQ(session.frameList.Count(), 0u);
}

TEST_F(FrameStoreTest, DuplicateSequenceKeepsBothLabelsAndTheLatestFrame) {
  ASSERT_TRUE(DecodeReport(session, "VESK T#005,010,1,1,1,1,11111111"));
  ASSERT_TRUE(DecodeReport(session, "VESK T#006,020,1,1,1,1,00000000"));
  ASSERT_TRUE(DecodeReport(session, "VESK T#005,030,1,1,1,1,10100000 x"));
  const FrameList& list = session.frameList;
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.At(0), "T#005");
  EXPECT_EQ(list.At(1), "T#006");
  EXPECT_EQ(list.At(2), "T#005");
  const FrameRecord& slot = session.frames[SequenceNumber(list.At(0))];
  EXPECT_EQ(slot.Values[0], 3.0f);
  EXPECT_EQ(slot.StatusBits, "10100000 x");
  EXPECT_EQ(slot.Text, "T#005,030,1,1,1,1,10100000 x");
}

// The list keeps a label's bytes after "T#" in a fixed entry: a shorter label, any byte, and
// entries beyond the first block come back as they went in, whole or as the bytes after "T#".
TEST(FrameList, GivesBackEveryLabelAsAppended) {
  using namespace std::string_literals;
  const std::string labels[] = {"T#123", "T#", "T#1", "T#12", "T#\0\xFF\x80"s, "T#,,"};
  FrameList list;
  for (int round = 0; round < 3000; ++round) {
    for (const std::string& label : labels) list.Append(label);
  }
  ASSERT_EQ(list.Count(), 3000 * std::size(labels));
  for (std::size_t i = 0; i < list.Count(); ++i) {
    ASSERT_EQ(list.At(i), labels[i % std::size(labels)]) << "entry " << i;
    ASSERT_EQ(list.LabelTail(i), labels[i % std::size(labels)].substr(2)) << "entry " << i;
  }
  EXPECT_THROW((void)list.At(list.Count()), std::out_of_range);
  list.Clear();
  EXPECT_EQ(list.Count(), 0u);
  list.Append("T#9");
  EXPECT_EQ(list.At(0), "T#9");
}

// Each entry keeps the time its line was heard, duplicates and all; times close to the block's
// first are kept in four bytes, others whole, and either way they come back as they went in.
TEST(FrameList, KeepsTheTimeOfEveryEntry) {
  const std::int64_t day = 86'400'000;
  const HeardTime times[] = {
      HeardTime::At(1'798'105'632'000, true, false),            // 2026-12-24T09:47:12Z
      HeardTime(),                                              // a line without a time
      HeardTime::At(1'798'105'632'250, false, true),            // a clock time with a fraction
      HeardTime::At(1'798'105'632'000 - 2 * day, true, false),  // two days earlier
  };
  for (const std::int64_t far : {std::int64_t{0}, 5 * day}) {
    SCOPED_TRACE(far);
    FrameList list;
    for (int i = 0; i < 20000; ++i) {
      HeardTime t = times[i % 4];
      // From the second block on, one time far from the rest makes the block keep them whole.
      if (far != 0 && i == 9000) t = HeardTime::At(t.Milliseconds() + far, true, false);
      list.Append("T#001", t);
    }
    for (int i = 0; i < 20000; ++i) {
      HeardTime t = times[i % 4];
      if (far != 0 && i == 9000) t = HeardTime::At(t.Milliseconds() + far, true, false);
      ASSERT_EQ(list.HeardAt(static_cast<std::size_t>(i)), t) << "entry " << i;
    }
  }
  FrameList none;
  none.Append("T#001");
  EXPECT_FALSE(none.HeardAt(0).Known());
}

// The decoder gives each entry the time at the start of its line.
TEST_F(FrameStoreTest, TheListKeepsTheTimeItsLineStartsWith) {
  ASSERT_TRUE(DecodeReport(session, "2026-12-24T09:47:12Z VESK-1>APRS:T#042,1,1,1,1,1,1"));
  ASSERT_TRUE(DecodeReport(session, "VESK T#043,1,1,1,1,1,1 2026-12-24T09:47:12Z"));
  EXPECT_EQ(HeardTimeText(session.frameList.HeardAt(0)), "2026-12-24T09:47:12Z");
  EXPECT_FALSE(session.frameList.HeardAt(1).Known());
}

TEST_F(FrameStoreTest, EmptyingTheListKeepsTheSlots) {
  ASSERT_TRUE(DecodeReport(session, "VESK T#042,1,1,1,1,1,1"));
  session.frameList.Clear();
  EXPECT_EQ(session.frameList.Count(), 0u);
  EXPECT_EQ(session.frames[42].Text, "T#042,1,1,1,1,1,1");
}

}  // namespace
}  // namespace vesk
