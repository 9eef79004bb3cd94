#include "ui/window/form1.h"

#include <QAbstractItemView>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include "core/heard_time.h"
#include "core/number_text.h"
#include "core/report_damage.h"
#include "report/pass_summary.h"
#include "ui/chart/channel_chart.h"
#include "ui/chart/chart_picture.h"
#include "ui/chart/chart_widget.h"
#include "ui/live/live_source.h"
#include "ui/live/log_follower.h"
#include "ui/look/controls.h"
#include "ui/look/pictures.h"
#include "ui/look/place.h"
#include "ui/look/text_codec.h"
#include "ui/look/twips_colours_fonts.h"
#include "ui/pane/log_pane.h"
#include "ui/platform/kept_settings.h"
#include "ui/small_windows/form2.h"
#include "ui/small_windows/pass_summary_window.h"
#include "ui/window/form1_layout.h"
#include "ui/window/frame_list_model.h"

namespace vesk::ui {
namespace {

const QString kCaption = QStringLiteral("VESK Telemetry Decoder");
const QString kFilter = QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
const QString kNoFrames = QStringLiteral("no VESK frames found");

// A long run shows its progress once it has taken this long, at most once per interval.
constexpr qint64 kProgressAfterMs = 200;
constexpr qint64 kProgressEveryMs = 100;

// The local files of a drop, or nothing when it holds a folder or anything not local.
QStringList DroppedFiles(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasUrls()) return {};
  QStringList files;
  for (const QUrl& url : mime->urls()) {
    if (!url.isLocalFile() || QFileInfo(url.toLocalFile()).isDir()) return {};
    files << url.toLocalFile();
  }
  return files;
}

}  // namespace

Form1::Form1(DecoderSession& session, const Platform& platform, QWidget* parent)
    : QMainWindow(parent),
      session_(session),
      platform_(platform),
      sideFiles_(session.channels, session.decimalMark) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(kCaption);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setWindowIcon(PictureIcon(QStringLiteral("vesk-decoder")));
  setFont(WindowFont());
  ui_ = BuildForm1Layout(*this, session_.decimalMark);
  frameListModel_ = new FrameListModel(session_.frameList, ui_.frameSelector);
  ui_.frameSelector->setModel(frameListModel_);
  frameView_ = std::make_unique<FrameView>(session_, ui_);
  ui_.chart->SetPointDescription([this](int row) { return PointDescription(row); });
  ConnectCommands();
  SetForm1TabOrder(ui_);
  SetAccessibleNames();
  setAcceptDrops(true);
  if (!platform_.clock) platform_.clock = &SteadyClock();
  if (!platform_.settings) platform_.settings = &NothingKept();
  dialogFolder_ = QDir::currentPath();
  TakeKeptSettings();

  // Fixed size: the client area below the menu bar is exactly the layout's. Set before the
  // window exists, so that no platform window has to change its size limits afterwards.
  setFixedSize(centralWidget()->width(),
               centralWidget()->height() + menuBar()->sizeHint().height());

  LoadArchivePlace();
  // The load step.
  InitChannels();
}

Form1::~Form1() = default;

namespace {

// A unit symbol as a reader says it.
QString SpokenUnit(const std::string& unit) {
  if (unit == "V") return QStringLiteral("volts");
  if (unit == "mA") return QStringLiteral("milliamperes");
  if (unit ==
      "\xB0"
      "C") {
    return QStringLiteral("degrees Celsius");
  }
  return unit.empty() ? QStringLiteral("counts") : FromWindows1252(unit);
}

}  // namespace

// Names a screen reader reads out, for the controls whose layout names mean nothing to a
// person; the layout names stay the object names.
void Form1::SetAccessibleNames() {
  const ChannelTable& channels = session_.channels;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    const QString name = FromWindows1252(channels[i].Name).trimmed();
    ui_.channelValues[i]->setAccessibleName(name + QStringLiteral(", ") +
                                            SpokenUnit(channels[i].Unit));
    ui_.channelOptions[i]->setAccessibleName(QStringLiteral("Chart %1").arg(name));
  }
  ui_.reportAndMode[0]->setAccessibleName(QStringLiteral("Frame report text"));
  ui_.reportAndMode[1]->setAccessibleName(QStringLiteral("Mode"));
  ui_.frameSelector->setAccessibleName(QStringLiteral("Frame"));
  ui_.frameSelector->view()->setAccessibleName(QStringLiteral("Frames"));
  ui_.frameCounter->setAccessibleName(QStringLiteral("Frame counter"));
  ui_.bit1Message->setAccessibleName(QStringLiteral("Message of status bit 1"));
  ui_.bit3Message->setAccessibleName(QStringLiteral("Message of status bit 3"));
  ui_.chart->setAccessibleName(QStringLiteral("Chart of the selected channel over the frames"));
  // The part of it that takes the focus, which a screen reader names when it does.
  ui_.chart->viewport()->setAccessibleName(ui_.chart->accessibleName());
  ui_.logPane->setAccessibleName(QStringLiteral("Log pane: the tagged lines of the log"));
  ui_.statusLine->setAccessibleName(QStringLiteral("Status line"));
  ui_.telemetryGroup->setAccessibleName(QStringLiteral("Telemetry"));
  ui_.statusBitsGroup->setAccessibleName(QStringLiteral("Status bits"));
  ui_.logo->setAccessibleName(QStringLiteral("VESK logo"));
  // A file dropped anywhere on the window opens as a log: no control takes it first (text
  // boxes would insert its name, the chart would swallow it).
  for (QWidget* control : findChildren<QWidget*>()) control->setAcceptDrops(false);
}

void Form1::ConnectCommands() {
  // activated is the user's choice only; the program's selections call FrameSelected itself.
  connect(ui_.frameSelector, &QComboBox::activated, this, &Form1::FrameSelected);
  for (int i = 0; i < kChannelCount; ++i) {
    connect(ui_.channelOptions[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) ChannelSelected(i);
    });
  }
  connect(ui_.exitButton, &QPushButton::clicked, this, &Form1::ExitCommand);
  connect(ui_.openTextFile, &QAction::triggered, this, &Form1::OpenCommand);
  connect(ui_.listen, &QAction::triggered, this, &Form1::ListenCommand);
  connect(ui_.stopListening, &QAction::triggered, this, &Form1::StopListeningCommand);
  connect(ui_.passSummary, &QAction::triggered, this, &Form1::PassSummaryCommand);
  connect(ui_.saveChart, &QAction::triggered, this, &Form1::SaveChartCommand);
  connect(ui_.fileExit, &QAction::triggered, this, &Form1::ExitCommand);
  connect(ui_.writeRawFile, &QAction::triggered, this,
          [this] { ToggleSwitch(ui_.writeRawFile, session_.WriteRawFile); });
  connect(ui_.writeTlmFile, &QAction::triggered, this,
          [this] { ToggleSwitch(ui_.writeTlmFile, session_.WriteTLMFile); });
  connect(ui_.followLog, &QAction::triggered, this, &Form1::ToggleFollowing);
  connect(ui_.sourceCall, &QAction::triggered, this, &Form1::SourceCallCommand);
  connect(ui_.info, &QAction::triggered, this, &Form1::InfoCommand);
  connect(ui_.archive, &QAction::triggered, this, &Form1::ArchiveCommand);
  connect(ui_.keepInArchive, &QAction::triggered, this, &Form1::KeepInArchiveCommand);
  connect(ui_.archiveSettings, &QAction::triggered, this, &Form1::ArchiveSettingsCommand);
}

void Form1::CentreOnScreen() {
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  adjustSize();
  const QRect area = screen->availableGeometry();
  move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}

void Form1::InitChannels() {
  vesk::InitChannels(session_.channels);
  RelabelChannels();
}

void Form1::RelabelChannels() {
  const ChannelTable& channels = session_.channels;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    ui_.channelNames[i]->setText(FromWindows1252(channels[i].Name));
    ui_.channelUnits[i]->setText(FromWindows1252(channels[i].Unit));
  }
  ui_.channelValues[0]->clear();
  ui_.channelValues[1]->clear();
}

void Form1::OpenCommand() {
  OpenDialogSettings settings{QString(), kFilter, 1, 1, dialogFolder_};
  const QString chosen = platform_.dialog->Show(settings, this);
  // The run holds the window for as long as it takes: paint it now, so that it does not show
  // the picture of the dialog that has just closed meanwhile.
  if (isVisible()) repaint();
  OpenLog(chosen);
}

void Form1::OpenLog(const QString& chosen) {
  if (chosen.isEmpty()) {
    // A cancelled dialog starts no run, so it ends none: following goes on.
    session_.SelectedPath.clear();
    InitChannels();
    if (live_.Source() != nullptr) {
      ShowLiveStatus();
    } else {
      ShowStatus(chosen);
    }
    return;
  }
  const std::uint64_t open = BeginOpen(chosen, followLog_);
  std::unique_ptr<ArchiveRunObserver> archiving;
  auto run = std::make_unique<FollowedRun>(session_, Observers(archiving), sideFiles_);
  const RunOutcome outcome = run->Run(session_.SelectedPath, followLog_);
  // A later open command that ran while this run let pending events run has rewritten the
  // window: its status stays, and this run does not follow.
  if (!live_.IsLatest(open)) return;
  run_ = std::move(run);
  runArchive_ = std::move(archiving);
  NoteLeftOut();
  runPath_ = chosen;
  if (run_->Following()) {
    auto* follower = new LogFollower(*run_, this);
    follower->Start();
    TakeLive(follower);
  } else if (!outcome.problems.empty() || archiveProblem_) {
    ShowRunStatus(chosen, outcome);
  }
}

std::uint64_t Form1::BeginOpen(const QString& path, bool newestFirst) {
  // A new run ends the live source of the last one (what a followed log held back is left).
  EndLive(std::nullopt);
  ResetArchiveStatus();
  session_.SelectedPath = ToLocalBytes(path);
  InitChannels();
  ShowStatus(path, {path});
  dialogFolder_ = QFileInfo(path).absolutePath();
  platform_.settings->SetText(KeptSettings::Key::kLogFolder, dialogFolder_);
  runPath_ = path;
  return live_.BeginOpen(newestFirst);
}

void Form1::ShowStatus(const QString& text, const QList<QString>& paths) {
  QList<FittedTextBox::Span> spans;
  qsizetype from = 0;
  for (const QString& path : paths) {
    const qsizetype at = path.isEmpty() ? -1 : text.indexOf(path, from);
    if (at < 0) continue;
    spans << FittedTextBox::Span{at, path.size()};
    from = at + path.size();
  }
  ui_.statusLine->SetFittedText(text, spans);
}

void Form1::ShowRunStatus(const QString& path, const RunOutcome& outcome, const QString& suffix) {
  QStringList problems;
  QList<QString> paths;
  std::vector<RunProblem> told = outcome.problems;
  if (archiveProblem_) told.push_back(*archiveProblem_);
  for (const RunProblem& problem : told) {
    paths << FromLocalBytes(problem.path);
    problems << paths.back() + QStringLiteral(": ") + FromLocalBytes(problem.reason);
  }
  QString status;
  if (problems.isEmpty()) {
    status = outcome.frameCount == 0 ? kNoFrames : path;
    if (outcome.frameCount > 0) paths << path;
  } else {
    status = problems.join(QStringLiteral("; "));
    if (outcome.ran && outcome.frameCount == 0) status = kNoFrames + kDash + status;
  }
  ShowStatus(status + suffix, paths);
}

void Form1::ExitCommand() { platform_.end->End(); }

void Form1::InfoCommand() { ShowForm2(*platform_.shell); }

void Form1::ToggleSwitch(QAction* item, bool& value) {
  value = !value;
  item->setChecked(value);
}

void Form1::RunStarted() {
  runStartedAt_ = platform_.clock->Milliseconds();
  progressShownAt_ = -1;
  platform_.pointer->SetBusy();
  frameListModel_->Clear();
  SetLineText(ui_.reportAndMode[1], QStringLiteral("ASCII"));
  ui_.logPane->BeginRun();
}

void Form1::TaggedLine(std::string_view line) { ui_.logPane->AppendLogLine(line, kBlue); }

void Form1::FrameAdded(const FrameEvent& /*event*/) {
  frameListModel_->Append();  // the model reads the label from the frame list
}

void Form1::ReadProgress(std::uint64_t bytesRead, std::uint64_t logSize) {
  if (logSize == 0) return;
  const qint64 into = platform_.clock->Milliseconds() - runStartedAt_;
  if (into < kProgressAfterMs ||
      (progressShownAt_ >= 0 && into - progressShownAt_ < kProgressEveryMs)) {
    return;
  }
  progressShownAt_ = into;
  const auto percent = std::min<std::uint64_t>(100, bytesRead * 100 / logSize);
  ShowStatus(runPath_ + kDash + QStringLiteral("%1 %").arg(percent), {runPath_});
  // Painted at once, without letting any window event run: the run holds the thread.
  ui_.statusLine->repaint();
}

void Form1::RunFinished(std::size_t frameCount) {
  // The echoes and the selector's entries are complete before any window event runs.
  ui_.logPane->EndRun();
  frameListModel_->Publish();
  if (progressShownAt_ >= 0) ShowStatus(runPath_, {runPath_});
  progressShownAt_ = -1;
  if (frameCount == 0) ShowStatus(kNoFrames);

  // The frame view's part. Selecting the first entry lets pending events run, and a command
  // waiting there may start a whole new run: from here on the list may hold anything.
  // A run that goes on following shows its newest frame, which is then followed.
  const FrameList& list = session_.frameList;
  if (list.Count() > 0) {
    const std::size_t entry = live_.NewestFirst() ? list.Count() - 1 : 0;
    SelectFrameEntry(static_cast<int>(entry));
    if (list.Count() > entry) ShowFrame(SequenceNumber(list.At(entry)));
  }
  // The chart's part. When channel 1 is already the selected one and has just been charted,
  // selecting it again only needs its highlight: charting a long pass twice doubles the cost.
  if (list.Count() > 0) {
    ShowChannelChart(0);
    if (ui_.channelOptions[0]->isChecked()) {
      HighlightValueBox(0);
    } else {
      SelectChannel(0);
    }
  } else {
    SelectChannel(0);
  }
  PassChanged();
  platform_.pointer->SetNormal();
}

void Form1::SelectFrameEntry(int index) {
  if (index < 0 || index >= ui_.frameSelector->count()) return;
  ui_.frameSelector->setCurrentIndex(index);
  FrameSelected(index);
}

void Form1::FrameSelected(int index) {
  const FrameList& list = session_.frameList;
  if (index < 0 || static_cast<std::size_t>(index) >= list.Count()) return;
  frameView_->ShowCounter(static_cast<std::size_t>(index), list.Count());
  ShowFrame(SequenceNumber(list.At(static_cast<std::size_t>(index))));
  platform_.events->RunPending();
}

void Form1::ShowFrame(std::int64_t seq) { frameView_->ShowFrame(seq); }

void Form1::SelectChannel(int ch) {
  if (ch < 0 || ch >= kChannelCount) return;
  // Selecting the button that is already selected runs the channel selection too, so that
  // the chart always shows the current list.
  if (ui_.channelOptions[ch]->isChecked()) {
    ChannelSelected(ch);
  } else {
    ui_.channelOptions[ch]->setChecked(true);
  }
}

void Form1::ChannelSelected(int ch) {
  HighlightValueBox(ch);
  ShowChannelChart(ch);
}

void Form1::HighlightValueBox(int ch) {
  for (QLineEdit* box : ui_.channelValues) SetBase(box, FromBgr(kWhite));
  SetBase(ui_.channelValues[ch], FromBgr(kLightYellow));
}

void Form1::ShowChannelChart(int ch) {
  ui_.chartGroup->setTitle(ChannelCaption(session_.channels[static_cast<std::size_t>(ch)], ch));
  FillChannelChart(*ui_.chart, session_, ch);
}

// "T#012, 2026-12-24T09:47:12Z: 12.5 V", for the point of the chart's row `row`.
QString Form1::PointDescription(int row) const {
  const FrameList& list = session_.frameList;
  const auto entry = static_cast<std::size_t>(row - 1);
  if (row < 1 || entry >= list.Count()) return {};
  QString text = FromWindows1252(list.At(entry));
  const HeardTime heard = list.HeardAt(entry);
  if (heard.Known()) text += QStringLiteral(", ") + FromLocalBytes(HeardTimeText(heard));
  const int ch = ui_.channelChoice->checkedId();
  text += QStringLiteral(": ") +
          FromWindows1252(GeneralText(ui_.chart->RowValue(row), 7, session_.decimalMark));
  if (ch >= 0) {
    const std::string& unit = session_.channels[static_cast<std::size_t>(ch)].Unit;
    if (!unit.empty()) text += u' ' + FromWindows1252(unit);
  }
  // The point shows its sequence number's slot, so the slot's report tells whether it is damaged.
  const std::int64_t seq = SequenceNumber(list.At(entry));
  if (seq >= 0 && seq < kFrameSlots &&
      FindDamage(session_.frames[static_cast<std::size_t>(seq)].Text)) {
    text += QStringLiteral(" (damaged report)");
  }
  return text;
}

void Form1::PassChanged() {
  ui_.saveChart->setEnabled(session_.frameList.Count() > 0);
  if (summary_ && summary_->isVisible()) ShowPassSummary();
}

// The summaries of the latest run's passes so far, or that there is none yet (before the first
// run, or listening before its first frame).
void Form1::ShowPassSummary() {
  QStringList summaries;
  for (const PassTally& pass : passes_.Passes()) {
    summaries << FromWindows1252(PassSummaryText(pass, session_.channels, session_.decimalMark));
  }
  if (summaries.isEmpty()) summaries << QStringLiteral("nothing heard yet");
  summary_->ShowPasses(summaries, QFileInfo(runPath_).fileName());
}

void Form1::PassSummaryCommand() {
  if (!summary_) {
    summary_ = new PassSummaryWindow(this);
    // A tool tip shows only in the active window: pointing at the chart while the summary is
    // the active one would tell nothing.
    connect(summary_, &PassSummaryWindow::Shown, this,
            [this](bool shown) { setAttribute(Qt::WA_AlwaysShowToolTips, shown); });
  }
  ShowPassSummary();
  summary_->show();
  summary_->raise();
  summary_->activateWindow();
}

void Form1::SaveChartCommand() {
  const int ch = ui_.channelChoice->checkedId();
  if (ch < 0 || session_.frameList.Count() == 0) return;
  // "pass-channel1.png" beside the log, named as the side files are.
  const QFileInfo suggested(FromLocalBytes(
      SideFilePath(ToLocalBytes(runPath_), "-channel" + std::to_string(ch + 1) + ".png")));
  const OpenDialogSettings settings{
      suggested.fileName(), QStringLiteral("PNG Picture (*.png)|*.png|SVG Picture (*.svg)|*.svg"),
      1, 2, suggested.absolutePath()};
  const QString chosen = platform_.dialog->Show(settings, this);
  if (chosen.isEmpty()) return;
  QString error;
  if (SaveChart(chosen, error)) {
    ShowStatus(QStringLiteral("chart saved as ") + chosen, {chosen});
  } else {
    ShowStatus(chosen + QStringLiteral(": ") + error, {chosen});
  }
}

// "pass.txt, 2026-12-24T09:00:00Z to 2026-12-24T09:10:30Z": the log, and the first and the
// last time heard among the rows in view, when any is known.
QString Form1::ChartNote() const {
  QString note = QFileInfo(runPath_).fileName();
  const FrameList& list = session_.frameList;
  const auto first = static_cast<std::size_t>(std::max(ui_.chart->FirstRowInView(), 1) - 1);
  const std::size_t end =
      std::min(static_cast<std::size_t>(std::max(ui_.chart->LastRowInView(), 0)), list.Count());
  std::size_t from = first;
  while (from < end && !list.HeardAt(from).Known()) ++from;
  if (from == end) return note;
  std::size_t to = end - 1;
  while (!list.HeardAt(to).Known()) --to;
  note += QStringLiteral(", ") + FromLocalBytes(HeardTimeText(list.HeardAt(from)));
  if (to != from) note += QStringLiteral(" to ") + FromLocalBytes(HeardTimeText(list.HeardAt(to)));
  return note;
}

bool Form1::SaveChart(const QString& path, QString& error) {
  const std::optional<PictureFormat> format = PictureFormatOf(path);
  if (!format) {
    error = QStringLiteral("a chart is saved as a .png or an .svg picture");
    return false;
  }
  ui_.chart->Redraw();
  // The picture says which log and when, under the caption; the window does not show it.
  ui_.chart->SetNote(ChartNote());
  const bool saved =
      SaveChartPicture(*ui_.chartGroup, ui_.chartGroup->title().trimmed(), path, *format, error);
  ui_.chart->SetNote(QString());
  return saved;
}

void Form1::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void Form1::dragMoveEvent(QDragMoveEvent* event) {
  // Local files only: a folder or an address elsewhere is refused, and the cursor says so.
  if (DroppedFiles(event->mimeData()).isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event) {
  const QStringList files = DroppedFiles(event->mimeData());
  if (files.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  // Opened once the drop has been answered, as the open command would open it; one log at a
  // time.
  const QString first = files.first();
  const auto others = files.size() - 1;
  QTimer::singleShot(0, this, [this, first, others] {
    OpenLog(first);
    if (others > 0) {
      ShowStatus(ui_.statusLine->text() + kDash +
                     QStringLiteral("%1 more file%2 dropped, only one log is opened at a time")
                         .arg(others)
                         .arg(others == 1 ? QString() : QStringLiteral("s")),
                 {first});
    }
  });
}

}  // namespace vesk::ui
