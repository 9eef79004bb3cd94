// Times the Archive window's refill, offscreen: the passes of the archive read again into its
// chart and table, once for each channel and each range, RUNS times over, from the choice to
// the window filled from the reader's answer. Prints the median and the longest refill in
// milliseconds.
//
//   vesk-archive-window-bench DB RUNS
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>
#include <cstdio>
#include <vector>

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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vesk-archive-window-bench DB RUNS\n");
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  vesk::ChannelTable channels;
  vesk::InitChannels(channels);
  NoDialog dialog;
  vesk::ui::ArchiveWindow window(channels, '.', dialog);
  // The bench's archive starts on 2026-01-01: every range holds some of it.
  window.SetClock([] { return std::int64_t{1772928000000}; });  // 2026-03-08T00:00:00Z
  QEventLoop filled;
  QObject::connect(&window, &vesk::ui::ArchiveWindow::Refilled, &filled, &QEventLoop::quit);
  window.SetFile(QString::fromLocal8Bit(argv[1]));
  window.show();
  filled.exec();
  auto* channel = window.findChild<QComboBox*>(QStringLiteral("ArchiveChannel"));
  auto* range = window.findChild<QComboBox*>(QStringLiteral("ArchiveRange"));
  const int runs = std::max(1, std::atoi(argv[2]));
  std::vector<double> ms;
  for (int run = 0; run < runs; ++run) {
    for (int r = 0; r < range->count(); ++r) {
      for (int ch = 0; ch < channel->count(); ++ch) {
        // What is still to be painted is painted first, not in the wait for the reader.
        window.repaint();
        QElapsedTimer timer;
        timer.start();
        // A range is read again off the window's thread, a channel drawn from the passes held;
        // the paint that follows is not part of it.
        if (ch == 0) {
          range->setCurrentIndex(r);
          if (window.Reading()) filled.exec();
        } else {
          channel->setCurrentIndex(ch);
        }
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        QApplication::processEvents();
      }
      channel->setCurrentIndex(0);
    }
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%.2f %.2f %zu\n", ms[ms.size() / 2], ms.back(), ms.size());
  return 0;
}
