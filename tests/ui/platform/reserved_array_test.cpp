// The arrays that grow in reserved address space, which the log pane's text and the chart's
// rows are kept in.
#include "ui/platform/reserved_array.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>
#include <vector>

namespace vesk::ui {
namespace {

// The pane's arrays grow in place: what they hold stays where it is (a view of the text taken
// early still reads it after megabytes more), through shrinking and growing again.
TEST(ReservedArrayTest, GrowsWithoutMovingWhatItHolds) {
  ReservedArray<char> bytes;
  bytes.append("VESK", 4);
  const char* const start = bytes.data();
  std::string expected = "VESK";
  const std::string line(1000, 'x');
  for (int i = 0; i < 10000; ++i) {
    bytes.append(line.data(), line.size());
    expected += line;
    if (i % 1000 == 999) {  // a splice's cut and rejoin
      bytes.resize(bytes.size() - 10);
      expected.resize(expected.size() - 10);
    }
  }
  EXPECT_EQ(bytes.data(), start);
  EXPECT_EQ(View(bytes), expected);

  ReservedArray<std::size_t> starts{0, 7};
  starts.resize(1);
  starts.resize(3);
  starts.push_back(9);
  EXPECT_EQ(std::vector<std::size_t>(starts.begin(), starts.end()),
            (std::vector<std::size_t>{0, 0, 0, 9}));
}

// Memory beyond the reservation is refused as an allocation is, not written out of bounds.
TEST(ReservedArrayTest, CommitBeyondTheReservationThrows) {
  ReservedSpace space(std::size_t{4} << 20);
  ASSERT_GE(space.Reserved(), std::size_t{4} << 20);
  space.Commit(100);
  space.Data()[99] = std::byte{1};
  EXPECT_THROW(space.Commit(space.Reserved() + 1), std::bad_alloc);
}

}  // namespace
}  // namespace vesk::ui
