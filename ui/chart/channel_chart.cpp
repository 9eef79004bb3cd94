#include "ui/chart/channel_chart.h"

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

  // Writes frame list entry `entry` into row `row` (from 1) of `chart`.
  void WriteEntry(ChartControl& chart, std::size_t entry, int row) {
    const std::string& label = session_.frameList.At(entry);
    const Cell& cell = CellOf(SequenceNumber(label));
    chart.SetRow(row);
    chart.SetColumn(1);
    chart.SetData(cell.text, cell.value);
    chart.SetRowLabel(label);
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

  const DecoderSession& session_;
  const int ch_;
  std::vector<Cell> cells_ = std::vector<Cell>(kFrameSlots + 1);
};

}  // namespace

void FillChannelChart(ChartControl& chart, const DecoderSession& session, int ch) {
  const int rows = static_cast<int>(session.frameList.Count());
  chart.SetRowCount(rows);
  ChannelCells cells(session, ch);
  for (int i = 0; i < rows; ++i) cells.WriteEntry(chart, static_cast<std::size_t>(i), i + 1);
}

void ExtendChannelChart(ChartControl& chart, const DecoderSession& session, int ch,
                        std::size_t fromEntry) {
  const std::size_t count = session.frameList.Count();
  if (fromEntry >= count) return;
  chart.AddRows(static_cast<int>(count - fromEntry));
  ChannelCells cells(session, ch);
  for (std::size_t entry = fromEntry; entry < count; ++entry) {
    cells.WriteEntry(chart, entry, static_cast<int>(entry) + 1);
  }
}

QString ChannelCaption(const ChannelDef& channel, int ch) {
  QString caption = QStringLiteral(" Channel #") + QString::number(ch + 1) + QStringLiteral("   ") +
                    FromWindows1252(channel.Name);
  if (channel.Unit.empty()) return caption + QStringLiteral("   (counts) ");
  return caption + QStringLiteral("   Unit: ") + FromWindows1252(channel.Unit) + u' ';
}

}  // namespace vesk::ui
