/*
 * Shows an archive's passes as a table and as a chart of one channel, and saves that chart as a
 * picture. Each change of range, station, merging or file raises a choice mark and asks the reader
 * for the passes; the answer comes back later through Answered, which drops it when its mark is
 * outdated. The model then holds the passes, and the chart, the selection mark and the
 * descriptions are all drawn from it by pass index. A change of channel needs no new read.
 * SaveTrend makes the same chart without a window, from a read of its own.
 */
#include "ui/archive/archive_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <utility>

#include "archive/archive_open.h"
#include "core/heard_time.h"
#include "core/number_text.h"
#include "ui/archive/archive_watch.h"
#include "ui/archive/pass_table.h"
#include "ui/chart/chart_picture.h"
#include "ui/look/text_codec.h"
#include "ui/look/twips_colours_fonts.h"

namespace vesk::ui {
namespace {

// The product of the three numbers, 86,400,000, still fits an int, but 30 days of it
// (2,592,000,000) would not: the 64-bit type keeps the range sums in ChosenRange from overflowing.
constexpr std::int64_t kDayMs = 24 * 3600 * 1000;
// A refill that reads longer than this says so in the status.
constexpr int kReadingToldMs = 200;

// What the chart shows, in words, for a screen reader: "450 passes from 2026-01-01T00:00:00Z to
// 2026-01-30T14:55:00Z, their means from 12.26333 to 12.71667 V".
QString TrendDescription(const std::vector<PassFigures>& passes, int ch, const ChannelDef& def,
                         char mark) {
  if (passes.empty()) return QStringLiteral("no passes");
  const QString first = FromLocalBytes(HeardTimeText(passes.front().first));
  QString text = passes.size() == 1
                     ? QStringLiteral("1 pass at %1").arg(first)
                     : QStringLiteral("%1 passes from %2 to %3")
                           .arg(passes.size())
                           .arg(first, FromLocalBytes(HeardTimeText(passes.back().first)));
  // Both stay unset until a pass with values comes. Means of 12.3 and then 12.1 give low 12.3,
  // then 12.1, while high stays 12.3.
  std::optional<double> low, high;
  for (const TrendPass& pass : TrendPassesOf(passes, ch)) {
    // A pass without undamaged frames has no mean filled in, so it must not pull the lowest or
    // highest value.
    if (!pass.values) continue;
    low = std::min(low.value_or(pass.mean), pass.mean);
    high = std::max(high.value_or(pass.mean), pass.mean);
  }
  if (low) {
    text += QStringLiteral(", their means from %1 to %2")
                .arg(FromWindows1252(GeneralText(*low, 7, mark)),
                     FromWindows1252(GeneralText(*high, 7, mark)));
    if (!def.Unit.empty()) text += u' ' + FromWindows1252(def.Unit);
  }
  return text;
}

QLabel* Caption(const QString& text, QWidget* buddy, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  // The buddy makes the letter after & in the caption move the focus to its control.
  label->setBuddy(buddy);
  return label;
}

}  // namespace

// Gives one point for each pass, in the same order, so that a point's index is also the index of
// its pass. `channel` is not checked here and must be a valid index into the pass's channels.
std::vector<TrendPass> TrendPassesOf(const std::vector<PassFigures>& passes, int channel) {
  std::vector<TrendPass> trend;
  trend.reserve(passes.size());
  for (const PassFigures& pass : passes) {
    const ChannelFigures& figures = pass.channels[static_cast<std::size_t>(channel)];
    TrendPass point;
    point.startMs = pass.first.Milliseconds();
    // The mean is taken over the undamaged frames; with none of them the point is kept but marked
    // as having no values, which also avoids a mean over zero frames.
    point.values = pass.Undamaged() > 0;
    if (point.values) {
      point.min = figures.min;
      point.mean = figures.Mean(pass.Undamaged());
      point.max = figures.max;
    }
    // Added even without values: leaving it out would shift the later points against the passes
    // that MarkPass and PassDescription count by.
    trend.push_back(point);
  }
  return trend;
}

std::pair<std::int64_t, std::int64_t> ChartSpan(const TimeRange& range,
                                                const std::vector<PassFigures>& passes) {
  // Without passes both stay 0 and serve only where the range leaves an end open.
  std::int64_t first = 0;
  std::int64_t last = 0;
  if (!passes.empty()) {
    first = passes.front().first.Milliseconds();
    last = first;
    // Looks at every start instead of trusting the order of the list. Only starts count, not the
    // ends of the passes.
    for (const PassFigures& pass : passes) {
      first = std::min(first, pass.first.Milliseconds());
      last = std::max(last, pass.first.Milliseconds());
    }
  }
  // A given end of the range wins over the passes; only a missing one is taken from them.
  std::int64_t from = range.fromMs.value_or(first);
  std::int64_t to = range.toMs.value_or(last);
  if (!range.fromMs && !range.toMs) {
    // Room on either side, so that the first and the last pass are not drawn on the frame.
    const std::int64_t margin = std::max<std::int64_t>((to - from) / 40, 1800 * 1000);
    // Passes spread over 80 days get 2 days on either side. Over 10 hours a fortieth is 15
    // minutes, so the least margin of 30 minutes is used, and a single pass gets an hour around
    // it.
    from -= margin;
    to += margin;
  }
  if (to <= from) {
    // An empty or reversed span would leave the time axis no width. It becomes one day centred on
    // `from`: with both ends at noon it runs from midnight to midnight. This also catches a range
    // that begins after the last pass.
    from -= kDayMs / 2;
    to = from + kDayMs;
  }
  return {from, to};
}

QString TrendCaption(const ChannelDef& channel) {
  QString caption = FromWindows1252(channel.Name).trimmed();
  if (!channel.Unit.empty()) caption += QStringLiteral(" (%1)").arg(FromWindows1252(channel.Unit));
  return caption + QStringLiteral(" per pass");
}

bool SaveTrend(const std::string& archive, const ArchiveQuery& query, int channel,
               const ChannelTable& channels, char decimalMark, const QString& path,
               QString& error) {
  // The checks below form one chain, and the first that fails sets the error. `error` has to come
  // in empty, because a text in it is what tells that a check failed.
  const std::optional<PictureFormat> format = PictureFormatOf(path);
  std::string why;
  const std::unique_ptr<ArchiveStore> store = OpenArchive(archive, ArchiveMode::kRead, why);
  std::vector<PassFigures> passes;
  if (!format) {
    error = QStringLiteral("a chart is saved as a .png or an .svg picture");
  } else if (!store || !ArchivePasses(*store, query, passes, why)) {
    // `why` comes from the opening or from the query, whichever failed. The archive's name in
    // front keeps the error from being empty even if no reason was given.
    error = FromLocalBytes(archive) + QStringLiteral(": ") + FromLocalBytes(why);
  } else if (passes.empty()) {
    error = FromLocalBytes(archive) + QStringLiteral(": no passes in the range");
  }
  if (!error.isEmpty()) return false;
  // Past this point the format is known and there is at least one pass, so `*format` may be read.
  TrendChart chart(decimalMark);
  chart.setFont(WindowFont());
  // No layout sizes this chart, as it is never shown in a window, so it takes its own preferred
  // size.
  chart.resize(chart.sizeHint());
  const ChannelDef& def = channels[static_cast<std::size_t>(channel)];
  const auto [from, to] = ChartSpan(query.range, passes);
  QString caption = TrendCaption(def);
  if (query.station) caption += QStringLiteral(", ") + FromLocalBytes(*query.station);
  chart.SetTrend(caption, FromWindows1252(def.Unit), TrendPassesOf(passes, channel), from, to);
  if (!SaveChartPicture(chart, caption, path, *format, error)) {
    // The reason alone does not name the picture, so the path is put in front here.
    // ArchiveWindow::SaveChart leaves that to its caller.
    error = path + QStringLiteral(": ") + error;
    return false;
  }
  return true;
}

ArchiveWindow::ArchiveWindow(const ChannelTable& channels, char decimalMark, FileDialog& dialog,
                             QWidget* parent, ArchiveOpener open)
    : QWidget(parent, Qt::Window),
      channels_(channels),
      decimalMark_(decimalMark),
      dialog_(dialog),
      now_([] { return QDateTime::currentMSecsSinceEpoch(); }),
      saveFolder_(QDir::currentPath()),
      reader_(new ArchiveReader(std::move(open), this)),
      watch_(new ArchiveWatch(this)),
      readingTold_(new QTimer(this)),
      channel_(new QComboBox(this)),
      range_(new QComboBox(this)),
      station_(new QComboBox(this)),
      merged_(new QCheckBox(QStringLiteral("&Merged"), this)),
      saveChart_(new QPushButton(QStringLiteral("Save &Chart\u2026"), this)),
      chart_(new TrendChart(decimalMark, this)),
      table_(new QTreeView(this)),
      model_(new PassTableModel(decimalMark, this)),
      status_(new QLabel(this)) {
  setObjectName(QStringLiteral("Archive"));
  setWindowTitle(QStringLiteral("Archive"));
  setFont(WindowFont());
  channel_->setObjectName(QStringLiteral("ArchiveChannel"));
  channel_->setAccessibleName(QStringLiteral("Channel"));
  for (const ChannelDef& def : channels_) channel_->addItem(FromWindows1252(def.Name).trimmed());
  range_->setObjectName(QStringLiteral("ArchiveRange"));
  range_->setAccessibleName(QStringLiteral("Range"));
  range_->addItems({QStringLiteral("Last day"), QStringLiteral("Last 7 days"),
                    QStringLiteral("Last 30 days"), QStringLiteral("Last 365 days"),
                    QStringLiteral("Everything")});
  // Set before the signals are connected below, so building the window starts no read.
  range_->setCurrentIndex(kMonth);
  station_->setObjectName(QStringLiteral("ArchiveStation"));
  station_->setAccessibleName(QStringLiteral("Station"));
  station_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  station_->addItem(QStringLiteral("All stations"));
  merged_->setObjectName(QStringLiteral("ArchiveMerged"));
  merged_->setAccessibleName(QStringLiteral("Merged passes of all stations"));
  merged_->setToolTip(
      QStringLiteral("A frame heard by several stations counts once; each pass opens to each "
                     "station's share. With a station chosen, the passes it heard a frame of."));
  saveChart_->setObjectName(QStringLiteral("ArchiveSaveChart"));
  saveChart_->setAccessibleName(QStringLiteral("Save Chart"));
  chart_->setObjectName(QStringLiteral("ArchiveChart"));
  chart_->setAccessibleName(QStringLiteral("Chart of the channel per pass"));
  chart_->SetPassDescription([this](int index) { return PassDescription(index); });
  table_->setObjectName(QStringLiteral("ArchivePasses"));
  table_->setAccessibleName(QStringLiteral("Passes, newest first"));
  table_->setModel(model_);
  table_->setRootIsDecorated(false);
  table_->setUniformRowHeights(true);
  table_->setAllColumnsShowFocus(true);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Otherwise the last column would take all the width left over, whatever FitColumns gave it.
  table_->header()->setStretchLastSection(false);
  table_->header()->setResizeContentsPrecision(0);  // see FitColumns
  status_->setObjectName(QStringLiteral("ArchiveStatus"));
  status_->setAccessibleName(QStringLiteral("Archive status"));
  // Errors and paths are shown as they are, even when they contain characters that would pass for
  // markup.
  status_->setTextFormat(Qt::PlainText);
  status_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  // A quick read is not told: the status would flicker at every refresh.
  readingTold_->setSingleShot(true);
  readingTold_->setInterval(kReadingToldMs);

  auto* choices = new QHBoxLayout;
  choices->addWidget(Caption(QStringLiteral("C&hannel:"), channel_, this));
  choices->addWidget(channel_);
  choices->addSpacing(12);
  choices->addWidget(Caption(QStringLiteral("&Range:"), range_, this));
  choices->addWidget(range_);
  choices->addSpacing(12);
  choices->addWidget(Caption(QStringLiteral("S&tation:"), station_, this));
  choices->addWidget(station_);
  choices->addSpacing(6);
  choices->addWidget(merged_);
  choices->addStretch(1);
  choices->addWidget(saveChart_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(choices);
  layout->addWidget(chart_, 3);
  layout->addWidget(Caption(QStringLiteral("&Passes:"), table_, this));
  layout->addWidget(table_, 2);
  layout->addWidget(status_);
  setTabOrder(channel_, range_);
  setTabOrder(range_, station_);
  setTabOrder(station_, merged_);
  setTabOrder(merged_, saveChart_);
  setTabOrder(saveChart_, chart_);
  setTabOrder(chart_, table_);
  resize(900, 640);

  auto* refresh = new QAction(QStringLiteral("Refresh"), this);
  refresh->setObjectName(QStringLiteral("ArchiveRefresh"));
  refresh->setShortcut(Qt::Key_F5);
  // F5 works while the focus is in this window or in one of its children.
  refresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(refresh);
  connect(refresh, &QAction::triggered, this, &ArchiveWindow::Refill);
  connect(watch_, &ArchiveWatch::Changed, this, [this] {
    // A hidden window lets the announcement go by and reads nothing for it.
    if (isVisible()) Refill();
  });
  connect(reader_, &ArchiveReader::Answered, this, &ArchiveWindow::Answered);
  connect(readingTold_, &QTimer::timeout, this, [this] {
    if (reader_->Busy()) ShowProblem(QStringLiteral("reading the archive\u2026"));
  });

  connect(channel_, &QComboBox::currentIndexChanged, this, &ArchiveWindow::ChannelChanged);
  connect(range_, &QComboBox::currentIndexChanged, this, &ArchiveWindow::ChoiceChanged);
  // Listens to the user's choice only: `activated` is not sent when Answered rebuilds the list,
  // which would otherwise ask for another read after each answer.
  connect(station_, &QComboBox::activated, this, &ArchiveWindow::ChoiceChanged);
  connect(merged_, &QCheckBox::toggled, this, &ArchiveWindow::ChoiceChanged);
  connect(saveChart_, &QPushButton::clicked, this, &ArchiveWindow::SaveChartCommand);
  connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &ArchiveWindow::RowSelected);
  // The stations' rows of an opened pass may need wider columns.
  connect(table_, &QTreeView::expanded, this, &ArchiveWindow::FitColumns);
}

ArchiveWindow::~ArchiveWindow() = default;

void ArchiveWindow::SetFile(const QString& path) {
  path_ = path;
  // The watch ignores a path it has already, but the passes are read again in any case.
  watch_->SetArchive(path);
  ChoiceChanged();
}

TimeRange ArchiveWindow::ChosenRange() const {
  static constexpr std::array<int, 4> kDays = {1, 7, 30, 365};
  TimeRange range;
  const int chosen = range_->currentIndex();
  // "Last 7 days" is index 1 and gives now minus 604,800,000 ms up to now. "Everything" lies past
  // the array, so both ends stay unset, as they do when nothing is chosen.
  if (chosen >= 0 && chosen < static_cast<int>(kDays.size())) {
    const std::int64_t now = now_();
    range.fromMs = now - kDays[static_cast<std::size_t>(chosen)] * kDayMs;
    range.toMs = now;
  }
  return range;
}

void ArchiveWindow::ChoiceChanged() {
  // Raised before the refill, which copies the mark into its ask. If mark 4 is being read when
  // this makes it 5, the answer to 4 is dropped and the one to 5 is shown.
  ++choice_;
  Refill();
}

// Reads again with the mark unchanged, so after a refresh the answer of a read already under way
// still counts. Nothing on screen changes until Answered runs.
void ArchiveWindow::Refill() {
  ArchiveAsk ask;
  ask.archive = ToLocalBytes(path_);
  // Passes that start before the range's end are shown up to the clock's now, and any stored
  // with later times too: the range is open at its end.
  ask.query.range = ChosenRange();
  ask.query.range.toMs.reset();
  // Entry 0 is "All stations" and leaves the query without a station.
  if (station_->currentIndex() > 0) ask.query.station = ToLocalBytes(station_->currentText());
  ask.merged = merged_->isChecked();
  ask.choice = choice_;
  reader_->Read(std::move(ask));
  // A running timer is not started over, so refills in quick succession cannot put the notice off:
  // with reads asked at 0 and 150 ms it comes at 200 ms, not at 350.
  if (!readingTold_->isActive()) readingTold_->start();
}

void ArchiveWindow::Answered(const ArchiveAsk& ask, const ArchiveAnswer& answer) {
  if (ask.choice != choice_) return;  // the newer choice is read already
  if (reader_->Busy()) {
    // The next read has only just begun, so its 200 ms are counted from now.
    readingTold_->start();  // a refresh of this choice reads already
  } else {
    readingTold_->stop();
  }

  const QString chosenStation = ask.query.station ? FromLocalBytes(*ask.query.station) : QString();
  // The list is rebuilt from the answer. With signals blocked, the passing states of clearing and
  // filling it reach no one.
  station_->blockSignals(true);
  station_->clear();
  station_->addItem(QStringLiteral("All stations"));
  for (const std::string& name : answer.stations) station_->addItem(FromLocalBytes(name));
  const int kept = chosenStation.isEmpty() ? 0 : station_->findText(chosenStation);
  if (kept < 0) station_->addItem(chosenStation);  // a station no longer held stays chosen
  // findText gives -1 for a station that is not in the list; it was then added last, so the last
  // entry is chosen.
  station_->setCurrentIndex(kept < 0 ? station_->count() - 1 : kept);
  station_->blockSignals(false);

  // A refresh keeps the rows opened and the row selected, found again by their pass: its start
  // and station (a merged pass's count of stations may grow).
  const auto key = [merged = ask.merged](const PassFigures& pass) {
    return std::pair(pass.first.Milliseconds(), merged ? std::string() : pass.station);
  };
  // Collected before SetPasses replaces the old passes. `shown` refers to the model's own list and
  // must not be used after that call.
  std::set<std::pair<std::int64_t, std::string>> opened;
  std::optional<std::pair<std::int64_t, std::string>> selected;
  if (model_->Merged() == ask.merged) {
    const std::vector<PassFigures>& shown = model_->Passes();
    // Only merged passes open to stations' rows, so without merging the loop ends at once.
    for (int row = 0; ask.merged && row < model_->rowCount(); ++row) {
      if (table_->isExpanded(model_->index(row, 0))) {
        opened.insert(key(shown[static_cast<std::size_t>(model_->PassOfRow(row))]));
      }
    }
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    if (!rows.isEmpty()) selected = key(shown[static_cast<std::size_t>(model_->PassOf(rows[0]))]);
  }

  const int ch = std::max(0, channel_->currentIndex());
  // Taken anew at the answer, so the chart ends at the present time and not at the time the read
  // was asked.
  shownRange_ = ChosenRange();
  const std::size_t count = answer.passes.size();
  table_->setRootIsDecorated(ask.merged);
  // Runs for a failed read too: its answer holds no passes, so the table empties and the status
  // tells why.
  model_->SetPasses(answer.passes, ch,
                    FromWindows1252(channels_[static_cast<std::size_t>(ch)].Unit), answer.shares,
                    ask.merged);
  ShowTrend();
  // With nothing to restore the rows are not walked at all. A pass that is gone from the answer
  // matches no key, and its state is dropped.
  for (int row = 0; (selected || !opened.empty()) && row < model_->rowCount(); ++row) {
    const PassFigures& pass = model_->Passes()[static_cast<std::size_t>(model_->PassOfRow(row))];
    if (opened.contains(key(pass))) table_->expand(model_->index(row, 0));
    if (selected && key(pass) == *selected) table_->setCurrentIndex(model_->index(row, 0));
  }
  FitColumns();
  if (!answer.read) {
    ShowProblem(path_ + QStringLiteral(": ") + FromLocalBytes(answer.error));
  } else if (count == 0) {
    ShowProblem(QStringLiteral("no passes in this range"));
  } else {
    ShowProblem(count == 1 ? QStringLiteral("1 pass") : QStringLiteral("%1 passes").arg(count));
  }
  // Sent only when no further read is under way, so a listener can take it that the window has
  // settled.
  if (!reader_->Busy()) emit Refilled();
}

void ArchiveWindow::ChannelChanged() {
  const int ch = std::max(0, channel_->currentIndex());
  // The passes stay the same, so the selection and the opened rows need no restoring as they do in
  // Answered.
  model_->SetChannel(ch, FromWindows1252(channels_[static_cast<std::size_t>(ch)].Unit));
  ShowTrend();
  // Only the last three columns are fitted again; the others keep their widths.
  for (int column = model_->columnCount() - 3; column < model_->columnCount(); ++column) {
    table_->resizeColumnToContents(column);
  }
}

// The chart of the passes the table holds, the chosen channel's, their selected row marked.
void ArchiveWindow::ShowTrend() {
  const int ch = std::max(0, channel_->currentIndex());
  const ChannelDef& def = channels_[static_cast<std::size_t>(ch)];
  const std::vector<PassFigures>& passes = model_->Passes();
  TimeRange span = shownRange_;
  if (span.toMs && !passes.empty()) {
    // The read has no upper end, so a pass may start after the clock's now. The span is then
    // stretched to 1 ms past the last pass's start: a range that ends at 1000 with a pass at 5000
    // ends at 5001.
    span.toMs = std::max(*span.toMs, passes.back().first.Milliseconds() + 1);
  }
  const auto [from, to] = ChartSpan(span, passes);
  QString caption = TrendCaption(def);
  if (model_->Merged())
    caption.replace(QStringLiteral(" per pass"), QStringLiteral(" per merged pass"));
  chart_->SetTrend(caption, FromWindows1252(def.Unit), TrendPassesOf(passes, ch), from, to);
  chart_->setAccessibleDescription(TrendDescription(passes, ch, def, decimalMark_));
  // The new trend gets its mark from the row selected at this moment. When Answered selects a row
  // afterwards, the selection signal brings the mark up to date.
  RowSelected();
}

void ArchiveWindow::FitColumns() {
  // With the header's precision at 0, Qt measures only the rows in view, so a long list costs no
  // more than a short one. Rows outside the view may turn out wider than their column.
  for (int column = 0; column < model_->columnCount(); ++column) {
    table_->resizeColumnToContents(column);
  }
}

void ArchiveWindow::ShowProblem(const QString& text) { status_->setText(text); }

void ArchiveWindow::RowSelected() {
  const QModelIndexList rows = table_->selectionModel()->selectedRows();
  // The chart counts passes by their index in the model's list, not by table row, so the row is
  // translated first; -1 stands for no selection.
  chart_->MarkPass(rows.isEmpty() ? -1 : model_->PassOf(rows.first()));
}

// "2026-12-01T12:00:00Z, DK0GS: 120 frames, missed 3, loss 2.4 %; Bus Voltage min 11.9, mean
// 12.1, max 12.4 V", for the point of pass `index`; a merged pass tells how many stations heard
// it: "2026-12-01T12:00:00Z, 2 stations: …".
QString ArchiveWindow::PassDescription(int index) const {
  const std::vector<PassFigures>& passes = model_->Passes();
  // An index outside the list gives an empty text. The check comes before the cast, because -1
  // would turn into a huge unsigned number.
  if (index < 0 || static_cast<std::size_t>(index) >= passes.size()) return {};
  const PassFigures& pass = passes[static_cast<std::size_t>(index)];
  using Column = PassTableModel::Column;
  const auto cell = [&](Column column) { return model_->Cell(pass, column); };
  const ChannelDef& def =
      channels_[static_cast<std::size_t>(std::max(0, channel_->currentIndex()))];
  QString who = cell(Column::kStation);
  if (model_->Merged()) {
    // A merged pass is described by how many stations heard it, so its station cell is replaced by
    // the number of its shares.
    const std::size_t heardBy = model_->Shares(index).size();
    who = heardBy == 1 ? QStringLiteral("1 station") : QStringLiteral("%1 stations").arg(heardBy);
  }
  // The calls to arg apply only to the literal next to them, and its three values go in at once. A
  // percent sign in a station's name or in the loss is therefore not taken for a place to fill.
  QString text = cell(Column::kStart) + QStringLiteral(", ") + who +
                 QStringLiteral(": %1 frames, missed %2, loss %3; ")
                     .arg(cell(Column::kHeard), cell(Column::kMissed), cell(Column::kLoss));
  text += FromWindows1252(def.Name).trimmed() +
          QStringLiteral(" min %1, mean %2, max %3")
              .arg(cell(Column::kMin), cell(Column::kMean), cell(Column::kMax));
  if (!def.Unit.empty()) text += u' ' + FromWindows1252(def.Unit);
  return text;
}

void ArchiveWindow::SaveChartCommand() {
  const int ch = std::max(0, channel_->currentIndex());
  // The suggested name counts channels from 1: the first channel gives trend-channel1.png.
  const OpenDialogSettings settings{
      QStringLiteral("trend-channel%1.png").arg(ch + 1),
      QStringLiteral("PNG Picture (*.png)|*.png|SVG Picture (*.svg)|*.svg"), 1, 2, saveFolder_};
  const QString chosen = dialog_.Show(settings, this);
  if (chosen.isEmpty()) return;
  // Remembered before the picture is written, so the next dialog starts in this folder even if the
  // save fails.
  saveFolder_ = QFileInfo(chosen).absolutePath();
  QString error;
  if (!SaveChart(chosen, error)) ShowProblem(chosen + QStringLiteral(": ") + error);
}

bool ArchiveWindow::SaveChart(const QString& path, QString& error) {
  const std::optional<PictureFormat> format = PictureFormatOf(path);
  if (!format) {
    error = QStringLiteral("a chart is saved as a .png or an .svg picture");
    return false;
  }
  // Draws the chart as it stands in the window, without a new read of the archive. The error comes
  // back without the path, which SaveChartCommand puts in front.
  return SaveChartPicture(*chart_, chart_->Caption(), path, *format, error);
}

}  // namespace vesk::ui
