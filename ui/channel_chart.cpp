/*
 * Copies one channel's values from a session into a chart, a row for each frame list entry, and
 * words the chart's caption. A fill and an extension both go through WriteEntry, so their rows
 * look alike.
 */
#include "ui/channel_chart.h"

#include "core/number_text.h"
#include "ui/text_codec.h"

namespace vesk::ui {
namespace {

// Writes frame list entry `entry` of `session` into row `row` (from 1) of `chart`.
void WriteEntry(ChartControl& chart, const DecoderSession& session, int ch, std::size_t entry,
                int row) {
  const std::string& label = session.frameList.At(entry);
  const std::int64_t seq = SequenceNumber(label);
  // Labels in the list always come from stored frames, so their numbers index the store.
  const float value = seq >= 0 && seq < kFrameSlots
                          ? session.frames[static_cast<std::size_t>(seq)].Values[ch]
                          : 0.0f;
  // The row and column choose the cell that SetData then writes, so they come first.
  chart.SetRow(row);
  chart.SetColumn(1);
  chart.SetData(GeneralText(value, 7, session.decimalMark));
  chart.SetRowLabel(label);
}

}  // namespace

void FillChannelChart(ChartControl& chart, const DecoderSession& session, int ch) {
  const int rows = static_cast<int>(session.frameList.Count());
  chart.SetRowCount(rows);
  // Entries count from 0 and chart rows from 1.
  for (int i = 0; i < rows; ++i) WriteEntry(chart, session, ch, static_cast<std::size_t>(i), i + 1);
}

void ExtendChannelChart(ChartControl& chart, const DecoderSession& session, int ch,
                        std::size_t fromEntry) {
  const std::size_t count = session.frameList.Count();
  // `fromEntry` should be the number of rows the chart already has, as the new rows are numbered
  // on from it.
  if (fromEntry >= count) return;
  chart.AddRows(static_cast<int>(count - fromEntry));
  for (std::size_t entry = fromEntry; entry < count; ++entry) {
    WriteEntry(chart, session, ch, entry, static_cast<int>(entry) + 1);
  }
}

QString ChannelCaption(const ChannelDef& channel, int ch) {
  // Channels are shown counting from 1: `ch` 0 is "#1".
  QString caption = QStringLiteral(" Channel #") + QString::number(ch + 1) + QStringLiteral("   ") +
                    FromWindows1252(channel.Name);
  if (channel.Unit.empty()) return caption + QStringLiteral("   (counts) ");
  return caption + QStringLiteral("   Unit: ") + FromWindows1252(channel.Unit) + u' ';
}

}  // namespace vesk::ui
