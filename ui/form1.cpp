#include "ui/form1.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include "core/number_text.h"
#include "ui/channel_chart.h"
#include "ui/chart_widget.h"
#include "ui/controls.h"
#include "ui/form2.h"
#include "ui/frame_list_model.h"
#include "ui/log_pane.h"
#include "ui/pictures.h"
#include "ui/place.h"
#include "ui/text_codec.h"
#include "ui/twips_colours_fonts.h"

namespace vesk::ui {
namespace {

const QString kCaption = QStringLiteral("VESK Telemetry Decoder");
const QString kFilter = QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
const QString kNoFrames = QStringLiteral("no VESK frames found");
const QString kDash = QStringLiteral(" \u2014 ");

// A long run shows its progress once it has taken this long, at most once per interval.
constexpr qint64 kProgressAfterMs = 200;
constexpr qint64 kProgressEveryMs = 100;
// A followed log is looked at when the system says it changed, and at least this often:
// file-system notifications are missed on network and some container file systems.
constexpr int kFollowPollMs = 1000;
// The chart of a followed log is redrawn at most this often.
constexpr int kFollowChartMs = 250;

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

QString Indexed(const char* name, int index) {
  return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

void SetBase(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, colour);
  widget->setPalette(palette);
}

void SetTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Text, colour);
  widget->setPalette(palette);
}

template <typename Box = QLineEdit>
Box* TextBox(QWidget* parent, const QString& name, const QRect& rect, bool readOnly,
             bool border = true) {
  auto* box = Place(new Box(parent), name, rect);
  box->setReadOnly(readOnly);
  box->setFrame(border);
  box->setFont(WindowFont());
  return box;
}

// A line of the layout: one pixel of the window text colour.
QFrame* Line(QWidget* parent, const QString& name, int x1, int y, int x2) {
  auto* line = Place(new QFrame(parent), name, QRect(Px(x1), Px(y), Px(x2) - Px(x1) + 1, 1));
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::WindowText));
  line->setPalette(palette);
  return line;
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
  BuildControls();
  frameView_ = std::make_unique<FrameView>(
      session_, FrameView::Controls{text2_, text1_, shapes_, text5_, text6_, text3_[0]});
  BuildMenus();
  BuildTabOrder();
  SetAccessibleNames();
  setAcceptDrops(true);
  if (!platform_.clock) platform_.clock = &SteadyClock();
  dialogFolder_ = QDir::currentPath();

  watcher_ = new QFileSystemWatcher(this);
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, &Form1::LookAtFollowedLog);
  poll_ = new QTimer(this);
  poll_->setInterval(kFollowPollMs);
  connect(poll_, &QTimer::timeout, this, &Form1::LookAtFollowedLog);
  // Fixed size: the client area below the menu bar is exactly the layout's. Set before the
  // window exists, so that no platform window has to change its size limits afterwards.
  setFixedSize(centralWidget()->width(),
               centralWidget()->height() + menuBar()->sizeHint().height());

  // The load step.
  InitChannels();
}

Form1::~Form1() = default;

void Form1::BuildControls() {
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  client->setFixedSize(Px(9720), Px(8520));
  setCentralWidget(client);

  for (int i = 0; i < 2; ++i) {
    text3_[i] =
        TextBox(client, Indexed("Text3", i),
                i == 0 ? TwipsRect(120, 120, 4095, 285) : TwipsRect(4320, 120, 3015, 285), true);
    text3_[i]->setFont(WindowFont(true));
    SetBase(text3_[i], ScrollBarColour());
  }
  SetTextColour(text3_[1], FromBgr(kBlue));

  combo1_ = Place(new QComboBox(client), QStringLiteral("Combo1"), TwipsRect(7440, 120, 1215, 315));
  combo1_->setEditable(false);
  frameListModel_ = new FrameListModel(session_.frameList, combo1_);
  combo1_->setModel(frameListModel_);
  // A run may add hundreds of thousands of entries: no measuring of them all. The list drops
  // down as a list of a dozen rows below the box (the style's own popup would measure every
  // row and cover the screen's height).
  combo1_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo1_->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
  combo1_->setMaxVisibleItems(12);
  if (auto* view = qobject_cast<QListView*>(combo1_->view())) view->setUniformItemSizes(true);
  // activated is the user's choice only; the program's selections call FrameSelected itself.
  connect(combo1_, &QComboBox::activated, this, &Form1::FrameSelected);

  text2_ = TextBox<FittedTextBox>(client, QStringLiteral("Text2"), TwipsRect(8760, 120, 855, 285),
                                  true, false);
  SetBase(text2_, ButtonFaceColour());
  SetTextColour(text2_, MenuTextColour());
  // "#123456/250000" does not fit the counter's width: it is drawn smaller, to a size that
  // still reads, rather than cut off into another number.
  text2_->SetShrinkFloor(6);

  Line(client, QStringLiteral("Line1"), 0, 0, 9600);
  Line(client, QStringLiteral("Line2"), 120, 480, 9600);

  frame2_ = Place(new GroupFrame(QStringLiteral("Telemetry"), client), QStringLiteral("Frame2"),
                  TwipsRect(120, 480, 9495, 2295));
  frame2_->setFont(WindowFont(true));
  options_ = new QButtonGroup(this);
  options_->setExclusive(true);
  for (int i = 0; i < kChannelCount; ++i) {
    const int top = 600 + 240 * i;
    option1_[i] = Place(new QRadioButton(QStringLiteral("Option1"), frame2_), Indexed("Option1", i),
                        TwipsRect(120, top, 255, 255));
    option1_[i]->setFont(WindowFont());
    options_->addButton(option1_[i], i);
    connect(option1_[i], &QRadioButton::toggled, this, [this, i](bool on) {
      if (on) ChannelSelected(i);
    });
    label1_[i] = PlainLabel(frame2_, Indexed("Label1", i), TwipsRect(480, top, 1455, 255));
    text1_[i] = TextBox(frame2_, Indexed("Text1", i), TwipsRect(1920, top, 735, 285), true);
    label2_[i] = PlainLabel(frame2_, Indexed("Label2", i), TwipsRect(2760, top, 375, 255));
  }
  text6_ = TextBox(frame2_, QStringLiteral("Text6"), TwipsRect(3480, 240, 5775, 285), false, false);
  SetBase(text6_, ButtonFaceColour());
  frame3_ = Place(new GroupFrame(QStringLiteral("status bits"), frame2_), QStringLiteral("Frame3"),
                  TwipsRect(3480, 600, 3015, 1215));
  frame3_->setFont(WindowFont());
  for (int k = 1; k <= static_cast<int>(shapes_.size()); ++k) {
    shapes_[k - 1] = Place(new Shape(frame3_), QStringLiteral("Shape%1").arg(k),
                           TwipsRect(120 + 360 * (k - 1), 360, 255, 615));
  }
  text5_ =
      TextBox(frame2_, QStringLiteral("Text5"), TwipsRect(3480, 1920, 5775, 285), false, false);
  SetBase(text5_, ButtonFaceColour());
  image1_ = Place(new QLabel(frame2_), QStringLiteral("Image1"), TwipsRect(7560, 360, 1800, 1575));
  image1_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  image1_->setPixmap(Picture(QStringLiteral("logo")));

  frame1_ = Place(new GroupFrame(QString(), client), QStringLiteral("Frame1"),
                  TwipsRect(120, 2880, 9495, 4335));
  frame1_->setFont(WindowFont(true));
  chart_ = Place(new ChartWidget(session_.decimalMark, frame1_), QStringLiteral("MSChart1"),
                 TwipsRect(120, 240, 9255, 3975));
  chart_->setFont(WindowFont());
  chart_->setToolTip(QStringLiteral("graphical value"));

  richTextBox1_ =
      Place(new LogPane(client), QStringLiteral("RichTextBox1"), TwipsRect(120, 7320, 8055, 735));
  richTextBox1_->setFont(CourierFont(9.75));

  commandExit_ = Place(new QPushButton(QStringLiteral("Exit"), client),
                       QStringLiteral("CommandExit"), TwipsRect(8520, 7440, 1095, 495));
  commandExit_->setFont(WindowFont(true));
  connect(commandExit_, &QPushButton::clicked, this, &Form1::ExitCommand);

  text4_ = TextBox<FittedTextBox>(client, QStringLiteral("Text4"), TwipsRect(120, 8160, 8295, 285),
                                  true, false);
  SetBase(text4_, ButtonFaceColour());
}

void Form1::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setFont(WindowFont());

  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("MnuFile"));
  QAction* open = file->addAction(QStringLiteral("&Open Text File"));
  open->setObjectName(QStringLiteral("MenuTextFileOpen"));
  open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  connect(open, &QAction::triggered, this, &Form1::OpenCommand);
  QAction* exit = file->addAction(QStringLiteral("E&xit"));
  exit->setObjectName(QStringLiteral("MenuFileExit"));
  exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  connect(exit, &QAction::triggered, this, &Form1::ExitCommand);

  QMenu* settings = bar->addMenu(QStringLiteral("&Settings"));
  settings->setObjectName(QStringLiteral("MnuSettings"));
  writeRawFile_ = settings->addAction(QStringLiteral("Write RAW File"));
  writeRawFile_->setObjectName(QStringLiteral("WriteRawFile"));
  writeTlmFile_ = settings->addAction(QStringLiteral("Write TLM File"));
  writeTlmFile_->setObjectName(QStringLiteral("WriteTLMFile"));
  for (QAction* item : {writeRawFile_, writeTlmFile_}) {
    item->setCheckable(true);
    item->setChecked(true);
  }
  connect(writeRawFile_, &QAction::triggered, this,
          [this] { ToggleSwitch(writeRawFile_, session_.WriteRawFile); });
  connect(writeTlmFile_, &QAction::triggered, this,
          [this] { ToggleSwitch(writeTlmFile_, session_.WriteTLMFile); });
  // Off at every start, never saved, like the two above.
  followLogItem_ = settings->addAction(QStringLiteral("Follow Log"));
  followLogItem_->setObjectName(QStringLiteral("FollowLog"));
  followLogItem_->setCheckable(true);
  followLogItem_->setChecked(false);
  connect(followLogItem_, &QAction::triggered, this, &Form1::ToggleFollowing);

  // A title without items: a command of its own on the menu bar.
  QAction* info = bar->addAction(QStringLiteral("&Info"));
  info->setObjectName(QStringLiteral("MnuInfo"));
  connect(info, &QAction::triggered, this, &Form1::InfoCommand);
}

void Form1::BuildTabOrder() {
  QList<QWidget*> order = {text3_[0]};
  for (QRadioButton* option : option1_) order << option;
  order << commandExit_ << frame1_ << text2_ << chart_ << text4_ << richTextBox1_ << text3_[1]
        << frame2_;
  for (auto box = text1_.rbegin(); box != text1_.rend(); ++box) order << *box;
  order << label1_[4] << label2_[4] << label1_[3] << label2_[3] << label1_[2] << label2_[2]
        << label1_[1] << label2_[1] << label2_[0] << label1_[0];
  order << combo1_ << frame3_ << text5_ << text6_;
  // Labels, group boxes and the chart take no focus; Qt chains only the controls that do.
  order.removeIf([](const QWidget* widget) { return widget->focusPolicy() == Qt::NoFocus; });
  for (qsizetype i = 0; i + 1 < order.size(); ++i) setTabOrder(order[i], order[i + 1]);
}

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
    text1_[i]->setAccessibleName(name + QStringLiteral(", ") + SpokenUnit(channels[i].Unit));
    option1_[i]->setAccessibleName(QStringLiteral("Chart %1").arg(name));
  }
  text3_[0]->setAccessibleName(QStringLiteral("Frame report text"));
  text3_[1]->setAccessibleName(QStringLiteral("Mode"));
  combo1_->setAccessibleName(QStringLiteral("Frame"));
  text2_->setAccessibleName(QStringLiteral("Frame counter"));
  text5_->setAccessibleName(QStringLiteral("Message of status bit 1"));
  text6_->setAccessibleName(QStringLiteral("Message of status bit 3"));
  chart_->setAccessibleName(QStringLiteral("Chart of the selected channel over the frames"));
  richTextBox1_->setAccessibleName(QStringLiteral("Log pane: the tagged lines of the log"));
  text4_->setAccessibleName(QStringLiteral("Status line"));
  frame2_->setAccessibleName(QStringLiteral("Telemetry"));
  frame3_->setAccessibleName(QStringLiteral("Status bits"));
  image1_->setAccessibleName(QStringLiteral("VESK logo"));
  // A file dropped anywhere on the window opens as a log: no control takes it first (text
  // boxes would insert its name, the chart would swallow it).
  for (QWidget* control : findChildren<QWidget*>()) control->setAcceptDrops(false);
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
    label1_[i]->setText(FromWindows1252(channels[i].Name));
    label2_[i]->setText(FromWindows1252(channels[i].Unit));
  }
  text1_[0]->clear();
  text1_[1]->clear();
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
  // A new run ends the following of the last one; what it held back is left.
  EndFollowing({}, false);
  session_.SelectedPath = ToLocalBytes(chosen);
  InitChannels();
  ShowStatus(chosen, {chosen});
  if (session_.SelectedPath.empty()) return;
  dialogFolder_ = QFileInfo(chosen).absolutePath();

  const std::uint64_t open = ++opens_;
  runPath_ = chosen;
  auto run = std::make_unique<DecodeRun>(session_, *this, sideFiles_);
  const RunOutcome outcome = run->Run(session_.SelectedPath, followLog_);
  // A later open command that ran while this run let pending events run has rewritten the
  // window: its status stays, and this run does not follow.
  if (open != opens_) return;
  if (run->Following()) {
    followed_ = std::move(run);
    followedPath_ = chosen;
    watcher_->addPath(chosen);
    poll_->start();
    chart_->SetMinimumRedrawInterval(kFollowChartMs);
    ShowRunStatus(chosen, outcome, kDash + QStringLiteral("following"));
  } else if (!outcome.problems.empty()) {
    ShowRunStatus(chosen, outcome);
  }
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
  text4_->SetFittedText(text, spans);
}

void Form1::ShowRunStatus(const QString& path, const RunOutcome& outcome, const QString& suffix) {
  QStringList problems;
  QList<QString> paths;
  for (const RunProblem& problem : outcome.problems) {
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
  SetLineText(text3_[1], QStringLiteral("ASCII"));
  richTextBox1_->BeginRun();
}

void Form1::TaggedLine(std::string_view line) {
  richTextBox1_->AppendLogText(line, kBlue);
  richTextBox1_->AppendLogText("\n", kBlue);
}

void Form1::FrameAdded(const TelemetryReport& /*report*/, const FrameRecord& /*frame*/,
                       std::uint64_t /*lineNumber*/) {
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
  text4_->repaint();
}

void Form1::RunFinished(std::size_t frameCount) {
  // The echoes and the selector's entries are complete before any window event runs.
  richTextBox1_->EndRun();
  frameListModel_->Publish();
  if (progressShownAt_ >= 0) ShowStatus(runPath_, {runPath_});
  progressShownAt_ = -1;
  if (frameCount == 0) ShowStatus(kNoFrames);

  // The frame view's part. Selecting the first entry lets pending events run, and a command
  // waiting there may start a whole new run: from here on the list may hold anything.
  const FrameList& list = session_.frameList;
  if (list.Count() > 0) {
    SelectFrameEntry(0);
    if (list.Count() > 0) ShowFrame(SequenceNumber(list.At(0)));
  }
  // The chart's part. When channel 1 is already the selected one and has just been charted,
  // selecting it again only needs its highlight: charting a long pass twice doubles the cost.
  if (list.Count() > 0) {
    ShowChannelChart(0);
    if (option1_[0]->isChecked()) {
      HighlightValueBox(0);
    } else {
      SelectChannel(0);
    }
  } else {
    SelectChannel(0);
  }
  platform_.pointer->SetNormal();
}

void Form1::SelectFrameEntry(int index) {
  if (index < 0 || index >= combo1_->count()) return;
  combo1_->setCurrentIndex(index);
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
  if (option1_[ch]->isChecked()) {
    ChannelSelected(ch);
  } else {
    option1_[ch]->setChecked(true);
  }
}

void Form1::ChannelSelected(int ch) {
  HighlightValueBox(ch);
  ShowChannelChart(ch);
}

void Form1::HighlightValueBox(int ch) {
  for (QLineEdit* box : text1_) SetBase(box, FromBgr(kWhite));
  SetBase(text1_[ch], FromBgr(kLightYellow));
}

void Form1::ShowChannelChart(int ch) {
  frame1_->setTitle(ChannelCaption(session_.channels[static_cast<std::size_t>(ch)], ch));
  FillChannelChart(*chart_, session_, ch);
}

void Form1::ToggleFollowing() {
  followLog_ = !followLog_;
  followLogItem_->setChecked(followLog_);
  if (!followLog_) EndFollowing(QStringLiteral("Follow Log was switched off"), true);
}

void Form1::LookAtFollowedLog() {
  // A look does not run window events, but the selection it may make could; no look runs
  // inside another.
  if (!followed_ || looking_) return;
  looking_ = true;
  const DecodeRun::Appended appended = TakeAppended([this] { return followed_->ReadAppended(); });
  looking_ = false;
  if (!appended.ended.empty()) EndFollowing(FromLocalBytes(appended.ended), false);
}

DecodeRun::Appended Form1::TakeAppended(const std::function<DecodeRun::Appended()>& read) {
  const std::size_t before = session_.frameList.Count();
  const int selected = combo1_->currentIndex();
  richTextBox1_->BeginRun(LogPane::Insert::kAtEnd);
  const DecodeRun::Appended appended = read();
  richTextBox1_->EndRun();
  frameListModel_->Publish();
  const std::size_t count = session_.frameList.Count();
  if (count > before) {
    // The newest frame selected (or none yet): the window follows the newest, as a terminal
    // follows its output. Any other frame stays shown; the counter tells the new count.
    if (selected < 0 || static_cast<std::size_t>(selected) + 1 == before) {
      combo1_->setCurrentIndex(static_cast<int>(count - 1));
      frameView_->ShowCounter(count - 1, count);
      ShowFrame(SequenceNumber(session_.frameList.At(count - 1)));
    } else {
      frameView_->ShowCounter(static_cast<std::size_t>(selected), count);
    }
    const int ch = options_->checkedId();
    if (ch >= 0) ExtendChannelChart(*chart_, session_, ch, before);
  }
  if (followed_ && (count > before || !appended.problems.empty())) {
    ShowRunStatus(followedPath_, followed_->Outcome(), kDash + QStringLiteral("following"));
  }
  return appended;
}

void Form1::EndFollowing(const QString& reason, bool decodeHeldLine) {
  if (!followed_) return;
  watcher_->removePaths(watcher_->files());
  poll_->stop();
  if (decodeHeldLine) {
    TakeAppended([this] { return followed_->StopFollowing(true); });
  } else {
    followed_->StopFollowing(false);
  }
  const std::unique_ptr<DecodeRun> ended = std::move(followed_);
  chart_->SetMinimumRedrawInterval(0);
  if (!reason.isEmpty()) {
    ShowRunStatus(followedPath_, ended->Outcome(),
                  kDash + QStringLiteral("no longer following: ") + reason);
  }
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
      ShowStatus(text4_->text() + kDash +
                     QStringLiteral("%1 more file%2 dropped, only one log is opened at a time")
                         .arg(others)
                         .arg(others == 1 ? QString() : QStringLiteral("s")),
                 {first});
    }
  });
}

}  // namespace vesk::ui
