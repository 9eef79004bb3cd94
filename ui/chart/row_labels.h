#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vesk::ui {

// A chart row's label in eight bytes: a label of up to seven bytes is held in place, a longer
// one by its number in the table of long labels of its RowLabels, where each text stands once.
// So two labels of the same RowLabels are equal exactly when their eight bytes are.
struct RowLabel {
  static constexpr std::uint8_t kLong = 0xFF;

  std::array<char, 7> bytes{};  // the label, or the long label's number; zeros after either
  std::uint8_t size = 0;        // the label's size, or kLong

  friend bool operator==(const RowLabel&, const RowLabel&) = default;
};

// The labels of a chart's rows, all empty at first. Frame labels ("T#" and up to three bytes)
// are held in place; at some 230,000 rows a string a label was four times the bytes to write.
class RowLabels {
 public:
  // `count` empty labels; the long labels go with the rows.
  void Assign(std::size_t count);
  // Empty labels added at the end, or the last ones dropped.
  void Resize(std::size_t count) { cells_.resize(count); }
  void Set(std::size_t row, std::string_view label) {
    if (label.size() > RowLabel().bytes.size()) return SetLong(row, label);
    // Two copies of four bytes, overlapping, for four to seven bytes: a fill sets a label a row,
    // and a copy of a size known only here is a call of its own.
    RowLabel& cell = cells_[row];
    cell = RowLabel();
    const std::size_t size = label.size();
    if (size >= 4) {
      std::memcpy(cell.bytes.data(), label.data(), 4);
      std::memcpy(cell.bytes.data() + size - 4, label.data() + size - 4, 4);
    } else {
      for (std::size_t i = 0; i < size; ++i) cell.bytes[i] = label[i];
    }
    cell.size = static_cast<std::uint8_t>(size);
  }

  [[nodiscard]] std::size_t Size() const { return cells_.size(); }
  [[nodiscard]] std::string_view At(std::size_t row) const;
  [[nodiscard]] std::span<const RowLabel> Cells() const { return cells_; }

 private:
  void SetLong(std::size_t row, std::string_view label);

  std::vector<RowLabel> cells_;
  std::vector<std::string> long_;
  std::unordered_map<std::string, std::uint32_t> longNumbers_;
};

}  // namespace vesk::ui
