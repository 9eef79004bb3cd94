/*
 * Fills a chart with one channel's value for each listed frame and builds that channel's caption.
 * The chart is written through a cursor: the row count is set first, then each row and column is
 * selected before its value and label.
 */
#include "ui/chart_control.h"

#include "core/number_text.h"
#include "core/program_data.h"
#include "ui/text_codec.h"

namespace vesk::ui {

void FillChannelChart(ChartControl& chart, int ch) {
  const ProgramData& program = Program();
  const FrameList& list = program.frameList;
  const int rows = static_cast<int>(list.Count());
  chart.SetRowCount(rows);
  for (int i = 0; i < rows; ++i) {
    const std::string& label = list.At(static_cast<std::size_t>(i));
    // A number outside 0 to kFrameSlots - 1 gives the value 0, and the row stays, so chart rows
    // keep step with the list.
    const std::int64_t seq = SequenceNumber(label);
    // Labels in the list always come from stored frames, so their numbers index the store.
    const float value = seq >= 0 && seq < kFrameSlots
                            ? program.frames[static_cast<std::size_t>(seq)].Values[ch]
                            : 0.0f;
    chart.SetRow(i + 1);
    chart.SetColumn(1);
    chart.SetData(GeneralText(value, 7));
    chart.SetRowLabel(label);
  }
}

// `ch` counts from 0 and must index the program's channels; the caption counts from 1, so 0 reads
// "Channel #1".
QString ChannelCaption(int ch) {
  const ChannelDef& channel = Program().channels[static_cast<std::size_t>(ch)];
  QString caption = QStringLiteral(" Channel #") + QString::number(ch + 1) + QStringLiteral("   ") +
                    FromWindows1252(channel.Name);
  if (channel.Unit.empty()) return caption + QStringLiteral("   (counts) ");
  return caption + QStringLiteral("   Unit: ") + FromWindows1252(channel.Unit) + u' ';
}

}  // namespace vesk::ui
