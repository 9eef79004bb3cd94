#include "ui/channel_chart.h"

#include "core/number_text.h"
#include "ui/text_codec.h"

namespace vesk::ui {

void FillChannelChart(ChartControl& chart, const DecoderSession& session, int ch) {
  const FrameList& list = session.frameList;
  const int rows = static_cast<int>(list.Count());
  chart.SetRowCount(rows);
  for (int i = 0; i < rows; ++i) {
    const std::string& label = list.At(static_cast<std::size_t>(i));
    const std::int64_t seq = SequenceNumber(label);
    // Labels in the list always come from stored frames, so their numbers index the store.
    const float value = seq >= 0 && seq < kFrameSlots
                            ? session.frames[static_cast<std::size_t>(seq)].Values[ch]
                            : 0.0f;
    chart.SetRow(i + 1);
    chart.SetColumn(1);
    chart.SetData(GeneralText(value, 7, session.decimalMark));
    chart.SetRowLabel(label);
  }
}

QString ChannelCaption(const ChannelDef& channel, int ch) {
  QString caption = QStringLiteral(" Channel #") + QString::number(ch + 1) + QStringLiteral("   ") +
                    FromWindows1252(channel.Name);
  if (channel.Unit.empty()) return caption + QStringLiteral("   (counts) ");
  return caption + QStringLiteral("   Unit: ") + FromWindows1252(channel.Unit) + u' ';
}

}  // namespace vesk::ui
