// The chart's arithmetic as tables: the decimals of a step, the y axis's scale, the rows drawn
// of many, and the step between x axis labels.
#include "ui/chart/chart_maths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vesk::ui {
namespace {

TEST(ChartMathsTest, StepDecimalsWriteTheStepExactly) {
  struct Case {
    double step;
    int decimals;
  };
  const Case cases[] = {
      {1, 0},    {5, 0},     {20, 0},     {1000, 0}, {0.5, 1},      {2.5, 1},    {0.25, 2},
      {0.05, 2}, {0.001, 3}, {0.0025, 4}, {1e-7, 7}, {2.5e-10, 11}, {1e-20, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    EXPECT_EQ(StepDecimals(c.step), c.decimals);
  }
}

// The ends are multiples of a step of 1, 2, 2.5 or 5 times a power of ten, less than a step
// beyond the data, three to five steps apart; the range reaches past zero only where the data
// does. Flat data gets a range around its value, and no data the range 0 to 1.
TEST(ChartMathsTest, ValueScaleIsTightOnRoundSteps) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    double low;
    double high;
    double bottom;
    double top;
    double step;
    int decimals;
  };
  const Case cases[] = {
      {"bus voltage", 11.0, 13.9, 11, 14, 1, 0},
      {"far from zero", 1012, 1047, 1010, 1050, 10, 0},
      {"down to zero", 0, 160, 0, 200, 50, 0},
      {"within a step of zero", 3, 42, 0, 50, 10, 0},
      {"negative", -35, -12, -35, -10, 5, 0},
      {"across zero", -20, 35, -20, 40, 20, 0},
      {"small", 0.0012, 0.0047, 0.001, 0.005, 0.001, 3},
      {"temperatures", 12.0, 31.75, 10, 35, 5, 0},
      {"halves", 1499.2, 1500.8, 1499, 1501, 0.5, 1},
      {"tenths across zero", -0.3, 0.2, -0.3, 0.2, 0.1, 1},
      {"flat", 12.5, 12.5, 11.5, 13.5, 0.5, 1},
      {"one row", 7, 7, 6.9, 7.1, 0.05, 2},
      {"flat zero", 0, 0, -1, 1, 0.5, 1},
      {"no data", kInf, -kInf, 0, 1, 0.2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ValueScale scale = FitValueScale(c.low, c.high);
    const double bottom = scale.first * scale.step;
    const double top = scale.last * scale.step;
    EXPECT_NEAR(bottom, c.bottom, 1e-9);
    EXPECT_NEAR(top, c.top, 1e-9);
    EXPECT_NEAR(scale.step, c.step, 1e-12);
    EXPECT_EQ(scale.decimals, c.decimals);

    const double unit = std::pow(10.0, std::floor(std::log10(scale.step)));
    const double mantissa = std::round(scale.step / unit * 10) / 10;
    EXPECT_TRUE(mantissa == 1 || mantissa == 2 || mantissa == 2.5 || mantissa == 5) << mantissa;
    EXPECT_GE(scale.last - scale.first, 3);
    EXPECT_LE(scale.last - scale.first, kMaxValueSteps);
    if (c.low < c.high) {
      EXPECT_TRUE(bottom <= c.low && c.low < bottom + scale.step);
      EXPECT_TRUE(top - scale.step < c.high && c.high <= top);
    }
    if (c.low > 0) {
      EXPECT_GE(bottom, 0);
    }
    if (c.high < 0 && std::isfinite(c.high)) {
      EXPECT_LE(top, 0);
    }
  }
}

// More rows than two per pixel column: each column gives its lowest and highest row, in row
// order, so every extreme is drawn.
TEST(ChartMathsTest, ThinnedRowsKeepEachColumnsExtremes) {
  struct Case {
    const char* name;
    std::vector<double> values;
    int columns;
    std::vector<int> rows;
  };
  const Case cases[] = {
      {"few rows: all", {3, 1, 2}, 10, {0, 1, 2}},
      {"two per column: all", {4, 3, 2, 1}, 2, {0, 1, 2, 3}},
      {"low then high, high then low", {1, 5, 3, 0, 2}, 2, {0, 1, 2, 3}},
      {"high before low in a column", {9, 4, 0, 5, 5, 5}, 2, {0, 2, 3}},
      {"flat columns give one row", {7, 7, 7, 7, 7, 7}, 2, {0, 3}},
      {"first of equal extremes", {1, 8, 1, 8, 3, 3, 3, 3}, 2, {0, 1, 4}},
      {"one column", {5, 1, 9, 3}, 1, {1, 2}},
      {"no columns count as one", {5, 1, 9, 3}, 0, {1, 2}},
      {"no rows", {}, 617, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ThinnedRows(c.values, c.columns), c.rows);
  }

  // A long pass: at most two rows per column, increasing, the two spikes among them.
  std::vector<double> values(250000);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i % 100);
  values[123456] = 500;
  values[200001] = -50;
  const std::vector<int> rows = ThinnedRows(values, 617);
  EXPECT_LE(rows.size(), 2u * 617);
  EXPECT_GT(rows.size(), 617u);
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
  EXPECT_EQ(std::adjacent_find(rows.begin(), rows.end()), rows.end());
  EXPECT_NE(std::find(rows.begin(), rows.end(), 123456), rows.end());
  EXPECT_NE(std::find(rows.begin(), rows.end(), 200001), rows.end());
}

// Frame labels as the decoder writes them: "T#" and three digits.
std::string FrameLabel(int seq) {
  char label[8];
  std::snprintf(label, sizeof label, "T#%03d", seq % 1000);
  return label;
}

// The label step starts at the one that fits, and grows where neighbouring labels would be
// equal with other labels between them: sequence numbers wrap at 1000, and with 250,000 rows
// a step of 1000 showed "T#000" all along the axis.
TEST(ChartMathsTest, LabelStepFitsAndShowsDifferentNeighbours) {
  struct Case {
    const char* name;
    int rows;
    std::function<std::string(int)> label;
    double width;
    int widest;
    int step;
  };
  const auto frame = [](int i) { return FrameLabel(i); };
  const auto period4 = [](int i) { return std::string(1, static_cast<char>('A' + i % 4)); };
  const auto one = [](int) { return std::string("T#005"); };
  // Neighbours equal for every step above 1, with a different label between them.
  const auto oneOdd = [](int i) { return std::string(i == 1 ? "B" : "A"); };
  const Case cases[] = {
      {"distinct labels: the fitting step", 10, frame, 100, 20, 5},
      {"everything fits: every row", 10, frame, 1000, 20, 1},
      {"period 4, fitting step 4: one more", 40, period4, 200, 4, 5},
      {"period 4, fitting step 3", 40, period4, 280, 4, 3},
      {"period 1000, fitting step 1000", 250000, frame, 250 * (20 + kLabelGap), 20, 1001},
      {"period 1000, fitting step 998", 249500, frame, 250 * (20 + kLabelGap), 20, 998},
      {"one label all along", 1000, one, 617, 40, 91},
      {"no step within the tries: the fitting one", 100, oneOdd, 200, 4, 10},
      {"one row", 1, frame, 617, 40, 1},
      {"a label wider than the plot", 30, frame, 100, 200, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> labels;
    for (int i = 0; i < c.rows; ++i) labels.push_back(c.label(i));
    EXPECT_EQ(LabelStep(labels, c.width, c.widest), c.step);
  }
}

// The keys zoom around the middle of the rows in view, in by half, out by twice, never beyond
// the rows there are.
TEST(ChartMathsTest, ZoomsKeepTheMiddle) {
  struct Case {
    const char* name;
    RowRange view;
    int rows;
    RowRange in;
    RowRange out;
  };
  const Case cases[] = {
      {"all rows", {1, 1000}, 1000, {251, 750}, {1, 1000}},
      {"the middle half", {251, 750}, 1000, {376, 625}, {1, 1000}},
      {"a quarter", {376, 625}, 1000, {438, 562}, {251, 750}},
      {"odd count", {1, 101}, 1000, {26, 75}, {1, 202}},
      {"at the start", {1, 100}, 1000, {26, 75}, {1, 200}},
      {"near the start", {21, 120}, 1000, {46, 95}, {1, 200}},
      {"at the end", {901, 1000}, 1000, {926, 975}, {801, 1000}},
      {"near the end", {881, 980}, 1000, {906, 955}, {801, 1000}},
      {"three rows", {10, 12}, 1000, {11, 11}, {9, 14}},
      {"two rows", {10, 11}, 1000, {10, 10}, {9, 12}},
      {"one row", {10, 10}, 1000, {10, 10}, {10, 11}},
      {"the last row", {1000, 1000}, 1000, {1000, 1000}, {999, 1000}},
      {"twice as many are all", {300, 799}, 1000, {425, 674}, {1, 1000}},
      {"more than half", {100, 700}, 1000, {250, 549}, {1, 1000}},
      {"one row of one", {1, 1}, 1, {1, 1}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ZoomedIn(c.view), c.in);
    EXPECT_EQ(ZoomedOut(c.view, c.rows), c.out);
  }
}

}  // namespace
}  // namespace vesk::ui
