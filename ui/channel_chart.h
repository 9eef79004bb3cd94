#pragma once

#include <QString>

#include "core/channels.h"
#include "core/session.h"
#include "ui/chart_control.h"

namespace vesk::ui {

// Fills `chart` with channel `ch` of `session`: one row per frame list entry, in list order,
// labelled with the entry and holding the value of the latest frame of its sequence number,
// written with the session's decimal mark.
void FillChannelChart(ChartControl& chart, const DecoderSession& session, int ch);

// The chart group's caption for `channel`, channel number `ch` (from 0):
// " Channel #1   Bus Voltage           Unit: V ", or "... (counts) " for a channel without a
// unit.
[[nodiscard]] QString ChannelCaption(const ChannelDef& channel, int ch);

}  // namespace vesk::ui
