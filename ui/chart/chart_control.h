#pragma once

#include <span>
#include <string_view>

namespace vesk::ui {

// The chart control as the window fills it: rows with a label and one data column.
class ChartControl {
 public:
  virtual ~ChartControl() = default;
  // A new set of rows, all empty.
  virtual void SetRowCount(int rows) = 0;
  // Appends `count` empty rows after the last one (none for a count below 1); the rows there
  // keep what they hold.
  virtual void AddRows(int count) = 0;
  // Chooses the current row (from 1) and column (from 1).
  virtual void SetRow(int row) = 0;
  virtual void SetColumn(int column) = 0;
  // The current cell's data: `text`, a number written with the regional decimal mark, and
  // `value`, the number the text reads as (RegionalNumber with that mark). The writer, who has
  // read it once for many cells of the same text, hands it over so that the chart need not read
  // each text back.
  virtual void SetData(std::string_view text, double value) = 0;
  // The current row's label (log bytes).
  virtual void SetRowLabel(std::string_view label) = 0;

  // What one row is filled with: the data of its cell in column 1, and its label.
  struct RowFill {
    std::string_view text;
    double value = 0;
    std::string_view label;
  };
  // Fills rows `first`, `first` + 1, ... (from 1), one for each of `rows`: for each, SetRow,
  // SetColumn(1), SetData and SetRowLabel, in that order. A control that can take many rows at
  // once overrides it with the same effect: a chart of some 230,000 rows spent most of its fill
  // on four calls a row.
  virtual void FillRows(int first, std::span<const RowFill> rows) {
    for (const RowFill& row : rows) {
      SetRow(first++);
      SetColumn(1);
      SetData(row.text, row.value);
      SetRowLabel(row.label);
    }
  }
};

}  // namespace vesk::ui
