#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "archive/archive.h"
#include "core/channels.h"
#include "ui/archive/archive_reader.h"
#include "ui/archive/trend_chart.h"
#include "ui/platform/platform.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTimer;
class QTreeView;

namespace vesk::ui {

class ArchiveWatch;
class PassTableModel;

// The chart's passes of channel `channel` (0 to 4): each pass's start and its minimum, mean and
// maximum over its undamaged frames.
[[nodiscard]] std::vector<TrendPass> TrendPassesOf(const std::vector<PassFigures>& passes,
                                                   int channel);
// The time the chart spans: `range` where it has bounds, the passes' first and last start
// where it has none (a day around a single pass).
[[nodiscard]] std::pair<std::int64_t, std::int64_t> ChartSpan(
    const TimeRange& range, const std::vector<PassFigures>& passes);
// The chart's caption: "Bus Voltage (V) per pass".
[[nodiscard]] QString TrendCaption(const ChannelDef& channel);

// --save-trend: the trend of channel `channel` (0 to 4) over the passes of `query` in the
// archive at `archive`, drawn offscreen as the Archive window draws it, saved to `path` (.png
// or .svg). False with `error` set when the archive cannot be read, holds no pass in the range
// or the picture cannot be written.
bool SaveTrend(const std::string& archive, const ArchiveQuery& query, int channel,
               const ChannelTable& channels, char decimalMark, const QString& path, QString& error);

// "Archive": the station's passes in its archive, one channel at a time over a range of time,
// for one station or all, each station's own or merged across stations — a chart of the channel
// per pass against UTC time above a table of the passes, newest first, whose merged passes open
// to each station's share. Pointing at a pass on the chart tells its figures; selecting a row
// marks its pass on the chart. It reads the archive with a connection of its own on a thread of
// its own, and neither it nor the main window waits for the archive. F5 reads it again; a
// shared archive is read again as soon as another writer announces a stored transaction.
class ArchiveWindow : public QWidget {
  Q_OBJECT

 public:
  // The ranges offered, in the order of the range choice.
  enum Range { kDay, kWeek, kMonth, kYear, kEverything };

  // `channels` names the channels; `dialog` asks where Save Chart… saves. Both must outlive
  // the window. `open` opens the archive for reading, on the reader's thread (OpenArchive when
  // not given).
  ArchiveWindow(const ChannelTable& channels, char decimalMark, FileDialog& dialog,
                QWidget* parent = nullptr, ArchiveOpener open = {});
  ~ArchiveWindow() override;

  // The archive read from here on (a file or a PostgreSQL server's URI); the window is filled
  // from it again.
  void SetFile(const QString& path);
  // The clock the ranges end at (milliseconds since 1970 UTC); the system's by default.
  void SetClock(std::function<std::int64_t()> now) { now_ = std::move(now); }

  // Reads the passes of the chosen range and station again into the chart and the table, off
  // the window's thread; the station choice offers the stations the archive holds now. A refill
  // asked while one reads waits for it, and only the newest waiting one is read.
  void Refill();
  // Whether a refill is still reading.
  [[nodiscard]] bool Reading() const { return reader_->Busy(); }

  // Saves the trend as shown to `path` (.png or .svg); false with `error` set when the name
  // asks for neither or the file cannot be written.
  bool SaveChart(const QString& path, QString& error);

 signals:
  // The chart and the table show the answer to the newest refill, and nothing more is read.
  void Refilled();

 private:
  void ChoiceChanged();
  void ChannelChanged();
  void Answered(const ArchiveAsk& ask, const ArchiveAnswer& answer);
  void ShowTrend();
  // Columns as wide as the rows in view need: measuring every row of a long archive would cost
  // more than the refill itself.
  void FitColumns();
  void SaveChartCommand();
  void RowSelected();
  [[nodiscard]] QString PassDescription(int index) const;
  [[nodiscard]] TimeRange ChosenRange() const;
  void ShowProblem(const QString& text);

  const ChannelTable& channels_;
  char decimalMark_;
  FileDialog& dialog_;
  QString path_;
  std::function<std::int64_t()> now_;
  QString saveFolder_;
  ArchiveReader* reader_;
  ArchiveWatch* watch_;
  // Counts the choices of archive, range, station and merged: an answer to an older choice is
  // not shown.
  std::uint64_t choice_ = 0;
  TimeRange shownRange_;  // the range of the passes shown
  QTimer* readingTold_;   // tells a refill that takes a while

  QComboBox* channel_;
  QComboBox* range_;
  QComboBox* station_;
  QCheckBox* merged_;
  QPushButton* saveChart_;
  TrendChart* chart_;
  QTreeView* table_;
  PassTableModel* model_;
  QLabel* status_;
};

}  // namespace vesk::ui
