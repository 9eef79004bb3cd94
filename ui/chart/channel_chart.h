#pragma once

#include <QString>

#include <cstddef>

#include "core/channels.h"
#include "core/session.h"
#include "ui/chart/chart_control.h"

namespace vesk::ui {

// Fills `chart` with channel `ch` of `session`: one row per frame list entry, in list order,
// labelled with the entry and holding the value of the latest frame of its sequence number,
// written with the session's decimal mark.
void FillChannelChart(ChartControl& chart, const DecoderSession& session, int ch);

// Extends a chart that holds the frame list's entries before `fromEntry`, one row each (as
// FillChannelChart or an earlier extension wrote them), with the entries from `fromEntry` on,
// written the same way into rows appended after them: entry i in row i + 1. The rows already
// there stay as they are (and the zoom of a ChartWidget); nothing happens when the list has no
// entry from `fromEntry` on.
void ExtendChannelChart(ChartControl& chart, const DecoderSession& session, int ch,
                        std::size_t fromEntry);

// The chart group's caption for `channel`, channel number `ch` (from 0):
// " Channel #1   Bus Voltage           Unit: V ", or "... (counts) " for a channel without a
// unit.
[[nodiscard]] QString ChannelCaption(const ChannelDef& channel, int ch);

}  // namespace vesk::ui
