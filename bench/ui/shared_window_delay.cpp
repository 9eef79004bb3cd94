// Measures how long a frame stored by one station takes to be in a second station's Archive
// window on the same server: the window, offscreen, shows every pass; RUNS times, a writer of
// another station stores a frame of a new pass in a transaction of its own, and the time is
// taken from the store's start, and from its commit's return, to the window's table holding
// the new pass. Prints the medians and the largest of both in milliseconds.
//
//   vesk-shared-window-delay URI RUNS
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_open.h"
#include "core/channels.h"
#include "ui/archive/archive_window.h"
#include "ui/platform/platform.h"

namespace {

class NoDialog : public vesk::ui::FileDialog {
 public:
  QString Show(const vesk::ui::OpenDialogSettings& /*settings*/, QWidget* /*owner*/) override {
    return {};
  }
};

// One frame of station OTHER, `pass` hours after 2026-01-01: a pass of its own.
vesk::ArchiveRow Frame(int pass) {
  vesk::ArchiveRow row;
  row.station = "OTHER";
  row.source = "bench";
  row.heard = vesk::HeardTime::At(1767225600000 + std::int64_t{pass} * 3600000, true, false);
  row.line = vesk::HeardTimeText(row.heard) + " VESK-1>APRS:T#001,100,100,100,100,100,00000000";
  row.label = "T#001";
  return row;
}

// Runs the event loop until `done` holds, at most 5 s; false when it never did.
template <typename Done>
bool RunUntil(const Done& done) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > 5000) return false;
    QEventLoop loop;
    QTimer::singleShot(1, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vesk-shared-window-delay URI RUNS\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::string uri = argv[1];
  const int runs = std::max(1, std::atoi(argv[2]));
  std::string error;
  const auto store = vesk::OpenArchive(uri, vesk::ArchiveMode::kWrite, error);
  if (!store) {
    std::fprintf(stderr, "vesk-shared-window-delay: %s\n", error.c_str());
    return 1;
  }
  const auto storeOne = [&](int pass) {
    vesk::ArchiveWriter writer(*store);
    writer.StartRun();
    writer.Add(Frame(pass));
    writer.Commit();
  };
  storeOne(0);

  vesk::ChannelTable channels;
  vesk::InitChannels(channels);
  NoDialog dialog;
  vesk::ui::ArchiveWindow window(channels, '.', dialog);
  window.SetFile(QString::fromStdString(uri));
  window.show();
  auto* range = window.findChild<QComboBox*>(QStringLiteral("ArchiveRange"));
  range->setCurrentIndex(vesk::ui::ArchiveWindow::kEverything);
  const QAbstractItemModel* passes = window.findChild<QTreeView*>()->model();
  if (!RunUntil([&] { return !window.Reading() && passes->rowCount() == 1; })) {
    std::fprintf(stderr, "vesk-shared-window-delay: the window never showed the first pass\n");
    return 1;
  }
  std::vector<double> fromStart, fromCommit;
  for (int run = 1; run <= runs; ++run) {
    QElapsedTimer timer;
    timer.start();
    storeOne(run);
    const double committed = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (!RunUntil([&] { return passes->rowCount() == run + 1; })) {
      std::fprintf(stderr, "vesk-shared-window-delay: the window never showed pass %d\n", run);
      return 1;
    }
    const double shown = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    fromStart.push_back(shown);
    fromCommit.push_back(shown - committed);
  }
  std::printf("%.1f %.1f %.1f %.1f\n", Median(fromStart),
              *std::max_element(fromStart.begin(), fromStart.end()), Median(fromCommit),
              *std::max_element(fromCommit.begin(), fromCommit.end()));
  return 0;
}
