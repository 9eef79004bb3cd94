#include <gtest/gtest.h>

#include "core/channels.h"
#include "core/line_decoder.h"
#include "core/number_text.h"
#include "core/program_data.h"
#include "tests/core/test_support.h"

namespace vesk {
namespace {

using ChannelTableTest = ProgramTest;
using FrameStoreTest = ProgramTest;

TEST_F(ChannelTableTest, InitChannelsWritesTheFiveRowsAndNotifies) {
  int notified = 0;
  Program().ChannelsChanged = [&] { ++notified; };
  Program().channels[2].Name = "scribbled";
  InitChannels();

  EXPECT_EQ(notified, 1);
  const ChannelTable& ch = Program().channels;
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
}

TEST_F(ChannelTableTest, InitChannelsLeavesFramesAlone) {
  ASSERT_TRUE(DecodeReport("VESK T#005,1,2,3,4,5,1"));
  InitChannels();
  EXPECT_EQ(Program().frameList.Count(), 1u);
  EXPECT_EQ(Program().frames[5].StatusBits, "1");
}

TEST_F(FrameStoreTest, StartsWithEmptySlots) {
  EXPECT_EQ(Program().frames.size(), 1000u);
  for (const FrameRecord& slot : Program().frames) {
    EXPECT_TRUE(slot.Text.empty());
    EXPECT_TRUE(slot.StatusBits.empty());
    for (const float v : slot.Values) EXPECT_EQ(v, 0);
  }
  EXPECT_EQ(Program().frameList.Count(), 0u);
}

TEST_F(FrameStoreTest, DuplicateSequenceKeepsBothLabelsAndTheLatestFrame) {
  ASSERT_TRUE(DecodeReport("VESK T#005,010,1,1,1,1,11111111"));
  ASSERT_TRUE(DecodeReport("VESK T#006,020,1,1,1,1,00000000"));
  ASSERT_TRUE(DecodeReport("VESK T#005,030,1,1,1,1,10100000 x"));
  const FrameList& list = Program().frameList;
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.At(0), "T#005");
  EXPECT_EQ(list.At(1), "T#006");
  EXPECT_EQ(list.At(2), "T#005");
  const FrameRecord& slot = Program().frames[SequenceNumber(list.At(0))];
  EXPECT_EQ(slot.Values[0], 3.0f);
  EXPECT_EQ(slot.StatusBits, "10100000 x");
  EXPECT_EQ(slot.Text, "T#005,030,1,1,1,1,10100000 x");
}

TEST_F(FrameStoreTest, EmptyingTheListKeepsTheSlots) {
  ASSERT_TRUE(DecodeReport("VESK T#042,1,1,1,1,1,1"));
  Program().frameList.Clear();
  EXPECT_EQ(Program().frameList.Count(), 0u);
  EXPECT_EQ(Program().frames[42].Text, "T#042,1,1,1,1,1,1");
}

}  // namespace
}  // namespace vesk
