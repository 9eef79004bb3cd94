#include "ui/chart/channel_chart.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/frame_store.h"
#include "core/number_text.h"
#include "ui/look/text_codec.h"

namespace vesk::ui {
namespace {

// The cells of one channel, one per sequence number, each written (and read back as a chart
// reads it) the first time a row needs it. A long pass repeats every sequence number many
// times, and writing and reading the text was most of the work of a fill.
class ChannelCells {
 public:
  ChannelCells(const DecoderSession& session, int ch) : session_(session), ch_(ch) {}

  // Writes frame list entries `from` to `to` (excluded) into rows `from` + 1 on of `chart`, a
  // batch of rows at a time.
  void WriteEntries(ChartControl& chart, std::size_t from, std::size_t to) {
    const FrameList& list = session_.frameList;
    while (from < to) {
      const std::size_t n = std::min(to - from, kBatch);
      for (std::size_t k = 0; k < n; ++k) batch_[k] = RowOf(list.LabelTail(from + k), k);
      chart.FillRows(static_cast<int>(from) + 1, std::span(batch_).first(n));
      from += n;
    }
  }

 private:
  struct Cell {
    std::string text;  // empty until written: GeneralText never writes an empty text
    double value = 0;
  };

  // The row of an entry whose label is "T#" and `tail` (the list's own bytes, not copied), for
  // place `k` of the batch. A fast path for the usual label, "T#" and three digits: its row is
  // made once per sequence number, with the label kept here, and copied for every entry of that
  // number. That is safe because SequenceNumber reads such a label as its digits' integer, 0 to
  // 999, whose cell is the same for every entry of it. Any other label is put together in the
  // batch's own cell and read by SequenceNumber.
  ChartControl::RowFill RowOf(std::string_view tail, std::size_t k) {
    auto digit = [&](std::size_t i) { return static_cast<unsigned>(tail[i] - '0'); };
    if (tail.size() == 3 && digit(0) <= 9 && digit(1) <= 9 && digit(2) <= 9) {
      const std::size_t seq = digit(0) * 100 + digit(1) * 10 + digit(2);
      ChartControl::RowFill& row = usualRows_[seq];
      if (row.label.empty()) {
        LabelCell& label = usualLabels_[seq];
        label = {'T', '#', tail[0], tail[1], tail[2]};
        const Cell& cell = CellOf(static_cast<std::int64_t>(seq));
        row = {cell.text, cell.value, {label.data(), label.size()}};
      }
      return row;
    }
    LabelCell& label = labels_[k];
    std::copy(tail.begin(), tail.end(), label.begin() + 2);
    const std::string_view text(label.data(), 2 + tail.size());
    const Cell& cell = CellOf(SequenceNumber(text));
    return {cell.text, cell.value, text};
  }

  const Cell& CellOf(std::int64_t seq) {
    // Labels in the list always come from stored frames, so their numbers index the store; the
    // cell after the store's stands for any other number, with the value 0.
    const bool stored = seq >= 0 && seq < kFrameSlots;
    Cell& cell = cells_[stored ? static_cast<std::size_t>(seq) : kFrameSlots];
    if (cell.text.empty()) {
      const float value =
          stored ? session_.frames[static_cast<std::size_t>(seq)].Values[ch_] : 0.0f;
      cell.text = GeneralText(value, 7, session_.decimalMark);
      cell.value = RegionalNumber(cell.text, session_.decimalMark);
    }
    return cell;
  }

  // Rows handed over at once: few enough for the labels to stay in the cache.
  static constexpr std::size_t kBatch = 512;
  // A label put together here: "T#" and at most three bytes.
  using LabelCell = std::array<char, 5>;

  const DecoderSession& session_;
  const int ch_;
  std::vector<Cell> cells_ = std::vector<Cell>(kFrameSlots + 1);
  // The rows of the usual labels, by sequence number; a row without a label is not made yet.
  std::vector<ChartControl::RowFill> usualRows_ = std::vector<ChartControl::RowFill>(kFrameSlots);
  std::vector<LabelCell> usualLabels_ = std::vector<LabelCell>(kFrameSlots);
  std::array<LabelCell, kBatch> labels_ = [] {
    std::array<LabelCell, kBatch> cells{};
    for (LabelCell& cell : cells) cell = {'T', '#'};
    return cells;
  }();
  std::array<ChartControl::RowFill, kBatch> batch_;
};

}  // namespace

void FillChannelChart(ChartControl& chart, const DecoderSession& session, int ch) {
  const int rows = static_cast<int>(session.frameList.Count());
  chart.SetRowCount(rows);
  ChannelCells(session, ch).WriteEntries(chart, 0, static_cast<std::size_t>(rows));
}

void ExtendChannelChart(ChartControl& chart, const DecoderSession& session, int ch,
                        std::size_t fromEntry) {
  const std::size_t count = session.frameList.Count();
  if (fromEntry >= count) return;
  chart.AddRows(static_cast<int>(count - fromEntry));
  ChannelCells(session, ch).WriteEntries(chart, fromEntry, count);
}

QString ChannelCaption(const ChannelDef& channel, int ch) {
  QString caption = QStringLiteral(" Channel #") + QString::number(ch + 1) + QStringLiteral("   ") +
                    FromWindows1252(channel.Name);
  if (channel.Unit.empty()) return caption + QStringLiteral("   (counts) ");
  return caption + QStringLiteral("   Unit: ") + FromWindows1252(channel.Unit) + u' ';
}

}  // namespace vesk::ui
