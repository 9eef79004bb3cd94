/*
 * Keeps labels too long for a cell in a table, with their number in the cell's bytes.
 */
#include "ui/chart/row_labels.h"

#include <cstring>

namespace vesk::ui {

void RowLabels::Assign(std::size_t count) {
  cells_.assign(count, RowLabel());
  long_.clear();
  longNumbers_.clear();
}

void RowLabels::SetLong(std::size_t row, std::string_view label) {
  // A text already known keeps its number; a new one gets the next index of long_.
  const auto [at, added] =
      longNumbers_.try_emplace(std::string(label), static_cast<std::uint32_t>(long_.size()));
  if (added) long_.emplace_back(label);
  RowLabel cell;
  std::memcpy(cell.bytes.data(), &at->second, sizeof at->second);
  cell.size = RowLabel::kLong;
  cells_[row] = cell;
}

// The view points into this object's storage; changing the labels can invalidate it.
std::string_view RowLabels::At(std::size_t row) const {
  const RowLabel& cell = cells_[row];
  if (cell.size != RowLabel::kLong) return {cell.bytes.data(), cell.size};
  std::uint32_t number = 0;
  std::memcpy(&number, cell.bytes.data(), sizeof number);
  return long_[number];
}

}  // namespace vesk::ui
