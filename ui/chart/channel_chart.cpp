#include "ui/chart/channel_chart.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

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
    while (from < to) {
      const std::size_t n = std::min(to - from, kBatch);
      for (std::size_t k = 0; k < n; ++k) {
        labels_[k] = session_.frameList.At(from + k);
        const Cell& cell = CellOf(SequenceNumber(labels_[k]));
        batch_[k] = {cell.text, cell.value, labels_[k]};
      }
      chart.FillRows(static_cast<int>(from) + 1, std::span(batch_).first(n));
      from += n;
    }
  }

 private:
  struct Cell {
    std::string text;  // empty until written: GeneralText never writes an empty text
    double value = 0;
  };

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

  const DecoderSession& session_;
  const int ch_;
  std::vector<Cell> cells_ = std::vector<Cell>(kFrameSlots + 1);
  std::array<std::string, kBatch> labels_;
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
