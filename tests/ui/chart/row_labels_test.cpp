// The chart rows' labels in eight bytes: every label reads back as set, and two labels are equal
// exactly when their cells are, so that the label step compares cells.
#include "ui/chart/row_labels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ui/chart/chart_maths.h"

namespace vesk::ui {
namespace {

TEST(RowLabelsTest, LabelsReadBackAsSet) {
  const std::vector<std::string> labels = {
      "",
      "T",
      "T#",
      "T#5",
      "T#05",
      "T#005",
      "T#1234",
      "1234567",
      "12345678",
      "a long label",
      std::string("T#\0\xff", 4),
      "12345678",
  };
  RowLabels rows;
  rows.Assign(labels.size() + 1);
  for (std::size_t i = 0; i < labels.size(); ++i) rows.Set(i, labels[i]);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows.At(i), labels[i]);
  }
  EXPECT_EQ(rows.At(labels.size()), "");
  rows.Resize(2);
  EXPECT_EQ(rows.Size(), 2u);
  EXPECT_EQ(rows.At(1), "T");
}

TEST(RowLabelsTest, CellsAreEqualExactlyWhenTheLabelsAre) {
  RowLabels rows;
  rows.Assign(8);
  // A short label set over a longer one leaves none of its bytes behind.
  rows.Set(0, "T#123");
  rows.Set(0, "T#1");
  rows.Set(1, "T#1");
  // Long labels: the same text gives the same cell, another text another one.
  rows.Set(2, "a long label");
  rows.Set(3, "a long label");
  rows.Set(4, "a long label!");
  rows.Set(5, "T#1234");
  rows.Set(6, "T#1235");
  const auto cells = rows.Cells();
  EXPECT_EQ(cells[0], cells[1]);
  EXPECT_EQ(cells[2], cells[3]);
  EXPECT_NE(cells[3], cells[4]);
  EXPECT_NE(cells[5], cells[6]);
  EXPECT_NE(cells[0], cells[7]);
  // A new set of rows starts its table of long labels again.
  rows.Assign(1);
  rows.Set(0, "a long label!");
  EXPECT_EQ(rows.At(0), "a long label!");
}

// The label step on cells as on the texts: frame labels wrap at 1000.
TEST(RowLabelsTest, LabelStepComparesCells) {
  RowLabels rows;
  rows.Assign(250000);
  for (std::size_t i = 0; i < rows.Size(); ++i) {
    char label[8];
    std::snprintf(label, sizeof label, "T#%03d", static_cast<int>(i % 1000));
    rows.Set(i, label);
  }
  EXPECT_EQ(LabelStep(rows.Cells(), 250 * (20 + kLabelGap), 20), 1001);
}

}  // namespace
}  // namespace vesk::ui
