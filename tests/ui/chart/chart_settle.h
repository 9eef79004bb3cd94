#pragma once

#include <QCoreApplication>
#include <QSignalSpy>

#include "ui/chart/chart_widget.h"

namespace vesk::ui::test {

// Runs the chart's pending work (its redraw, the layout that follows, a redraw for the new
// plot width) until a few rounds of events pass without a redraw; false if it never ends.
inline bool Settle(ChartWidget& chart) {
  QSignalSpy redrawn(&chart, &ChartWidget::Redrawn);
  int quiet = 0;
  for (int round = 0; quiet < 3 && round < 1000; ++round) {
    QCoreApplication::processEvents();
    quiet = redrawn.isEmpty() ? quiet + 1 : 0;
    redrawn.clear();
  }
  return quiet == 3;
}

}  // namespace vesk::ui::test
