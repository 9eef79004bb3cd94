// Times the window on one log, offscreen: the open command from the dialog's answer to the
// normal pointer (and to the window painted afterwards), the same log opened a second time in
// the same window (whose pane then holds both runs' echoes), and the channel chart of the
// run's frames from ShowChannelChart to the chart painted once (the event loop run once after
// the redraw, as the window runs it). Prints the median seconds of
// RUNS runs:
//   run_s painted_s second_s chart_s rows
//
// With --chart, one window opens the log and fills its chart again RUNS times, as the channel
// selection does; prints the median milliseconds of the refill's parts: the fill
// (ShowChannelChart, the rows' values and labels), the reduction of the rows in view to the
// points drawn, the layout (the rest of the redraw: the series, the axes and their labels, laid
// out by the chart as the event loop runs) and the paint; then the whole refill, as chart_s
// times it, and the rows:
//   fill_ms reduction_ms layout_ms paint_ms refill_ms rows
//
// With --once, only the first open runs: for measuring the window's peak memory on one log.
// With --no-progress, the window's clock stands still, so that a long run shows no progress in
// the status line: the difference to a run without it is what the progress costs.
//
// With --progress-paint, the status line of a shown window shows a run's progress text and is
// repainted directly, as a long run does every 100 ms, 200 times; prints the median time of one
// such repaint in milliseconds:
//   paint_ms
//
// With --selector, one window opens the log and its frame selector drops its list down,
// RUNS times; prints the best time from showPopup to the list painted, in seconds:
//   selector_s entries
//
// With --memory, one window opens the log three times and the resident memory (VmRSS) is
// printed before the first open, after it and after the third, in KiB:
//   rss_before_kib rss_one_kib rss_three_kib
//
// With --follow-delay LOG (LOG a file to create), a window follows LOG while 50 frame lines are
// appended to it, one every 100 ms, each in one write; prints the median and the slowest time
// from a line's write to the counter showing it, painted, in milliseconds (the file system's
// notification or the window's poll, the look, the repaint):
//   delay_ms delay_max_ms
//
// With --follow (and no LOG), a log pane as the window has it, holding 250,000 tagged lines,
// takes 200 runs of 5 lines each at its end, as when following a log that is still being
// written: first with its last row in view (the view follows), then scrolled to the top. It
// prints the median and the slowest time of one such run (BeginRun to EndRun) and the median
// time of the pane's repaint after it, in microseconds, for each of the two:
//   follow_us follow_max_us follow_paint_us still_us still_max_us still_paint_us
//
//   vesk-ui-bench [--no-tlm] [--no-raw] [--no-progress]
//                 [--once | --memory | --selector | --chart]
//                 [--runs N] LOG
//   vesk-ui-bench --follow
//   vesk-ui-bench --follow-delay LOG
//   vesk-ui-bench --progress-paint
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/session.h"
#include "ui/chart/chart_widget.h"
#include "ui/look/controls.h"
#include "ui/look/twips_colours_fonts.h"
#include "ui/pane/log_pane.h"
#include "ui/platform/platform.h"
#include "ui/window/form1.h"

namespace {

using Clock = std::chrono::steady_clock;

class AnswerDialog : public vesk::ui::FileDialog {
 public:
  explicit AnswerDialog(QString path) : path_(std::move(path)) {}
  QString Show(const vesk::ui::OpenDialogSettings&, QWidget*) override { return path_; }

 private:
  QString path_;
};

class TimedPointer : public vesk::ui::BusyPointer {
 public:
  void SetBusy() override {}
  void SetNormal() override { normal = Clock::now(); }
  Clock::time_point normal;
};

class Pump : public vesk::ui::EventPump {
 public:
  void RunPending() override { QCoreApplication::processEvents(); }
};

class NoEnd : public vesk::ui::ProgramEnd {
 public:
  void End() override {}
};

// A clock that stands still: no run takes long enough to show its progress.
class StillClock : public vesk::ui::Clock {
 public:
  qint64 Milliseconds() override { return 0; }
};

// A shown window on the bench's services, its open dialog answering `log`, its side files as
// given; `clock` in place of the real one when given.
struct BenchWindow {
  BenchWindow(const char* log, bool tlm, bool raw, vesk::ui::Clock* clock = nullptr)
      : dialog(QString::fromLocal8Bit(log)) {
    session.WriteTLMFile = tlm;
    session.WriteRawFile = raw;
    form = std::make_unique<vesk::ui::Form1>(
        session, vesk::ui::Platform{&dialog, &pointer, &pump, &end, nullptr, clock});
    form->show();
    QCoreApplication::processEvents();
  }

  vesk::DecoderSession session;
  AnswerDialog dialog;
  TimedPointer pointer;
  Pump pump;
  NoEnd end;
  std::unique_ptr<vesk::ui::Form1> form;
};

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// The process's resident memory now, in KiB, from /proc/self/status (0 where there is none).
long ResidentKib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return 0;
}

// One window opens the log three times; prints its resident memory before, after the first
// open and after the third.
int MeasureMemory(const char* log, bool tlm, bool raw) {
  BenchWindow window(log, tlm, raw);
  vesk::ui::Form1& form = *window.form;
  form.repaint();
  long rss[3] = {ResidentKib(), 0, 0};
  for (int open = 1; open <= 3; ++open) {
    form.OpenCommand();
    QCoreApplication::processEvents();
    form.repaint();
    if (open == 1) rss[1] = ResidentKib();
    if (open == 3) rss[2] = ResidentKib();
  }
  std::printf("%ld %ld %ld\n", rss[0], rss[1], rss[2]);
  return 0;
}

// One window opens the log; its frame selector drops its list down `runs` times.
int MeasureSelector(const char* log, int runs) {
  BenchWindow window(log, false, false);
  vesk::ui::Form1& form = *window.form;
  form.OpenCommand();
  QCoreApplication::processEvents();
  auto* combo = form.findChild<QComboBox*>(QStringLiteral("Combo1"));
  double best = 1e300;
  for (int r = 0; r < runs; ++r) {
    const Clock::time_point start = Clock::now();
    combo->showPopup();
    QCoreApplication::processEvents();
    combo->view()->viewport()->repaint();
    best = std::min(best, Seconds(start, Clock::now()));
    combo->hidePopup();
    QCoreApplication::processEvents();
  }
  std::printf("%.4f %d\n", best, combo->count());
  return 0;
}

double Milliseconds(Clock::time_point a, Clock::time_point b) { return Seconds(a, b) * 1000; }

double Median(std::vector<double> times) {
  if (times.empty()) return 0.0;
  std::sort(times.begin(), times.end());
  const std::size_t n = times.size();
  return n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

// Counts the paint events of the widgets it filters.
class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return QObject::eventFilter(watched, event);
  }
  int count = 0;
};

// One window opens the log; its chart is filled again `runs` times, each part timed.
int MeasureChart(const char* log, int runs) {
  BenchWindow window(log, false, false);
  vesk::ui::Form1& form = *window.form;
  form.OpenCommand();
  QCoreApplication::processEvents();
  form.repaint();
  auto* chart = form.findChild<vesk::ui::ChartWidget*>(QStringLiteral("MSChart1"));
  PaintCounter paints;
  chart->viewport()->installEventFilter(&paints);
  std::vector<double> fill, reduction, layout, paint, refill;
  for (int r = 0; r < runs; ++r) {
    const Clock::time_point start = Clock::now();
    form.ShowChannelChart(1 + r % 2);
    const Clock::time_point filled = Clock::now();
    chart->Redraw();
    const vesk::ui::ChartWidget::RedrawCost cost = chart->LastRedrawCost();
    // The chart's own layout, which the event loop runs before the paint; then the event loop
    // as the window runs it: the one paint of the viewport (and a refit to the plot's new width
    // where the labels changed it).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const Clock::time_point laidOut = Clock::now();
    paints.count = 0;
    QCoreApplication::processEvents();
    const Clock::time_point done = Clock::now();
    if (paints.count != 1) std::fprintf(stderr, "vesk-ui-bench: %d paints\n", paints.count);
    fill.push_back(Milliseconds(start, filled));
    reduction.push_back(cost.reductionMs);
    layout.push_back(Milliseconds(filled, laidOut) - cost.reductionMs);
    paint.push_back(Milliseconds(laidOut, done));
    refill.push_back(Milliseconds(start, done));
  }
  std::printf("%.2f %.2f %.2f %.2f %.2f %d\n", Median(fill), Median(reduction), Median(layout),
              Median(paint), Median(refill), chart->RowCount());
  return 0;
}

}  // namespace

// The direct repaint of the status line that a long run's progress costs; see the top.
int MeasureProgressPaint() {
  BenchWindow window("/data/passes/2026-03-14/pass.txt", false, false);
  auto* status = window.form->findChild<vesk::ui::FittedTextBox*>(QStringLiteral("Text4"));
  std::vector<double> times;
  for (int i = 0; i < 200; ++i) {
    const Clock::time_point start = Clock::now();
    status->SetFittedText(QStringLiteral("/data/passes/2026-03-14/pass.txt \u2014 %1 %").arg(i / 2),
                          {{0, 32}});
    status->repaint();
    times.push_back(Seconds(start, Clock::now()) * 1000);
  }
  std::sort(times.begin(), times.end());
  std::printf("%.4f\n", times[times.size() / 2]);
  return 0;
}

// A window following a log that grows by a line every 100 ms; see the top.
int MeasureFollowDelay(const char* log) {
  std::ofstream(log, std::ios::binary | std::ios::trunc).flush();
  BenchWindow window(log, true, true);
  vesk::ui::Form1& form = *window.form;
  form.findChild<QAction*>(QStringLiteral("FollowLog"))->trigger();
  form.OpenCommand();
  auto* counter = form.findChild<QLineEdit*>(QStringLiteral("Text2"));
  std::vector<double> delays;
  Clock::time_point written;
  int lines = 0;
  QTimer writer;
  QObject::connect(&writer, &QTimer::timeout, [&] {
    char line[96];
    const int n = std::snprintf(line, sizeof line,
                                "VESK>APRS:T#%03d,125,040,030,010,100,10100000\r\n", lines % 1000);
    std::ofstream out(log, std::ios::binary | std::ios::app);
    out.write(line, n);
    out.flush();
    written = Clock::now();
    ++lines;
  });
  QObject::connect(counter, &QLineEdit::textChanged, [&](const QString& text) {
    if (text != QStringLiteral("#%1/%1").arg(lines)) return;
    counter->repaint();
    delays.push_back(Seconds(written, Clock::now()) * 1000);
    if (delays.size() == 50) QCoreApplication::quit();
  });
  writer.start(100);
  QCoreApplication::exec();
  std::sort(delays.begin(), delays.end());
  std::printf("%.2f %.2f\n", delays[delays.size() / 2], delays.back());
  return 0;
}

// Runs of 5 lines at the end of a pane of 250,000 lines; see the top.
int MeasureFollow() {
  using vesk::ui::LogPane;
  LogPane pane;
  pane.setFont(vesk::ui::CourierFont(9.75));
  pane.resize(537, 49);
  pane.show();
  QCoreApplication::processEvents();
  const std::string line =
      "2026-03-14 10:00:01 [RX] VESK>APRS,ARISS,qAR,DK0GS:T#001,125,040,030,010,100,10100000";
  pane.BeginRun();
  for (int i = 0; i < 250000; ++i) {
    pane.AppendLogText(line, vesk::ui::kBlue);
    pane.AppendLogText("\n", vesk::ui::kBlue);
  }
  pane.EndRun();
  QCoreApplication::processEvents();
  pane.viewport()->repaint();

  auto median = [](std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
  };
  for (const bool follow : {true, false}) {
    if (!follow) pane.verticalScrollBar()->setValue(0);
    std::vector<double> runs;
    std::vector<double> paints;
    for (int n = 0; n < 200; ++n) {
      const Clock::time_point start = Clock::now();
      pane.BeginRun(LogPane::Insert::kAtEnd);
      for (int i = 0; i < 5; ++i) {
        pane.AppendLogText(line, vesk::ui::kBlue);
        pane.AppendLogText("\n", vesk::ui::kBlue);
      }
      pane.EndRun();
      const Clock::time_point appended = Clock::now();
      QCoreApplication::processEvents();
      pane.viewport()->repaint();
      runs.push_back(Seconds(start, appended) * 1e6);
      paints.push_back(Seconds(appended, Clock::now()) * 1e6);
    }
    std::printf("%s%.1f %.1f %.1f", follow ? "" : " ", median(runs),
                *std::max_element(runs.begin(), runs.end()), median(paints));
  }
  std::printf("\n");
  return 0;
}

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  bool tlm = true;
  bool raw = true;
  bool once = false;
  bool memory = false;
  bool progress = true;
  bool selector = false;
  bool chart = false;
  bool follow = false;
  bool followDelay = false;
  bool progressPaint = false;
  int runs = 3;
  const char* log = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-tlm") == 0) {
      tlm = false;
    } else if (std::strcmp(argv[i], "--no-raw") == 0) {
      raw = false;
    } else if (std::strcmp(argv[i], "--no-progress") == 0) {
      progress = false;
    } else if (std::strcmp(argv[i], "--progress-paint") == 0) {
      progressPaint = true;
    } else if (std::strcmp(argv[i], "--follow-delay") == 0) {
      followDelay = true;
    } else if (std::strcmp(argv[i], "--selector") == 0) {
      selector = true;
    } else if (std::strcmp(argv[i], "--chart") == 0) {
      chart = true;
    } else if (std::strcmp(argv[i], "--once") == 0) {
      once = true;
    } else if (std::strcmp(argv[i], "--memory") == 0) {
      memory = true;
    } else if (std::strcmp(argv[i], "--follow") == 0) {
      follow = true;
    } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
    } else {
      log = argv[i];
    }
  }
  if (follow || progressPaint) {
    QApplication app(argc, argv);
    return follow ? MeasureFollow() : MeasureProgressPaint();
  }
  if (log == nullptr || runs < 1) {
    std::fprintf(stderr,
                 "usage: vesk-ui-bench [--no-tlm] [--no-raw] [--no-progress]\n"
                 "                     [--once | --memory | --selector | --chart] [--runs N] LOG\n"
                 "       vesk-ui-bench --follow\n");
    return 2;
  }

  QApplication app(argc, argv);
  if (memory) return MeasureMemory(log, tlm, raw);
  if (selector) return MeasureSelector(log, runs);
  if (chart) return MeasureChart(log, runs);
  if (followDelay) return MeasureFollowDelay(log);
  std::vector<double> runTimes, paintedTimes, secondTimes, chartTimes;
  int rows = 0;
  for (int r = 0; r < runs; ++r) {
    // A fresh window each time: the log pane keeps every echo until the window goes.
    StillClock still;
    BenchWindow window(log, tlm, raw, progress ? nullptr : &still);
    vesk::ui::Form1& form = *window.form;
    TimedPointer& pointer = window.pointer;

    const Clock::time_point start = Clock::now();
    form.OpenCommand();
    QCoreApplication::processEvents();
    form.repaint();
    const Clock::time_point painted = Clock::now();
    runTimes.push_back(Seconds(start, pointer.normal));
    paintedTimes.push_back(Seconds(start, painted));
    auto* chart = form.findChild<vesk::ui::ChartWidget*>(QStringLiteral("MSChart1"));
    rows = chart->RowCount();
    if (once) continue;

    const Clock::time_point again = Clock::now();
    form.OpenCommand();
    secondTimes.push_back(Seconds(again, pointer.normal));
    QCoreApplication::processEvents();

    const Clock::time_point chartStart = Clock::now();
    form.ShowChannelChart(1);
    chart->Redraw();
    QCoreApplication::processEvents();
    chartTimes.push_back(Seconds(chartStart, Clock::now()));
    rows = chart->RowCount();
  }
  std::printf("%.4f %.4f %.4f %.4f %d\n", Median(runTimes), Median(paintedTimes),
              Median(secondTimes), Median(chartTimes), rows);
  return 0;
}
