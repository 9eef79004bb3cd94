#include "ui/form1.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "core/number_text.h"
#include "ui/channel_chart.h"
#include "ui/chart_widget.h"
#include "ui/controls.h"
#include "ui/form2.h"
#include "ui/frame_list_model.h"
#include "ui/log_pane.h"
#include "ui/place.h"
#include "ui/text_codec.h"
#include "ui/twips_colours_fonts.h"

namespace vesk::ui {
namespace {

const QString kCaption = QStringLiteral("VESK Telemetry Decoder");
const QString kFilter = QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*");
const QString kNoFrames = QStringLiteral("no VESK frames found");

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

QLineEdit* TextBox(QWidget* parent, const QString& name, const QRect& rect, bool readOnly,
                   bool border = true) {
  auto* box = Place(new QLineEdit(parent), name, rect);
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
  setWindowIcon(QIcon(QStringLiteral(":/pictures/vesk-decoder.svg")));
  setFont(WindowFont());
  BuildControls();
  frameView_ = std::make_unique<FrameView>(
      session_, FrameView::Controls{text2_, text1_, shapes_, text5_, text6_, text3_[0]});
  BuildMenus();
  BuildTabOrder();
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
  // A run may add hundreds of thousands of entries: no measuring of them all.
  combo1_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  if (auto* view = qobject_cast<QListView*>(combo1_->view())) view->setUniformItemSizes(true);
  // activated is the user's choice only; the program's selections call FrameSelected itself.
  connect(combo1_, &QComboBox::activated, this, &Form1::FrameSelected);

  text2_ = TextBox(client, QStringLiteral("Text2"), TwipsRect(8760, 120, 855, 285), true, false);
  SetBase(text2_, ButtonFaceColour());
  SetTextColour(text2_, MenuTextColour());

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
  image1_->setPixmap(QPixmap(QStringLiteral(":/pictures/logo.svg")));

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

  text4_ = TextBox(client, QStringLiteral("Text4"), TwipsRect(120, 8160, 8295, 285), true, false);
  SetBase(text4_, ButtonFaceColour());
}

void Form1::BuildMenus() {
  QMenuBar* bar = menuBar();
  bar->setFont(WindowFont());

  QMenu* file = bar->addMenu(QStringLiteral("File"));
  file->setObjectName(QStringLiteral("MnuFile"));
  QAction* open = file->addAction(QStringLiteral("Open Text File"));
  open->setObjectName(QStringLiteral("MenuTextFileOpen"));
  connect(open, &QAction::triggered, this, &Form1::OpenCommand);
  QAction* exit = file->addAction(QStringLiteral("Exit"));
  exit->setObjectName(QStringLiteral("MenuFileExit"));
  connect(exit, &QAction::triggered, this, &Form1::ExitCommand);

  QMenu* settings = bar->addMenu(QStringLiteral("Settings"));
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

  // A title without items: a command of its own on the menu bar.
  QAction* info = bar->addAction(QStringLiteral("Info"));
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
  const OpenDialogSettings settings{QString(), kFilter, 1, 1};
  OpenLog(platform_.dialog->Show(settings, this));
}

void Form1::OpenLog(const QString& chosen) {
  session_.SelectedPath = ToLocalBytes(chosen);
  InitChannels();
  SetLineText(text4_, chosen);
  if (session_.SelectedPath.empty()) return;

  const std::uint64_t open = ++opens_;
  const RunOutcome outcome = DecodeLogFile(session_, session_.SelectedPath, *this, sideFiles_);
  // What went wrong replaces the path in the status line, unless a later open command has
  // rewritten it meanwhile (one that ran while this run let pending events run).
  if (outcome.problems.empty() || open != opens_) return;
  QStringList problems;
  for (const RunProblem& problem : outcome.problems) {
    problems << FromLocalBytes(problem.path) + QStringLiteral(": ") +
                    FromLocalBytes(problem.reason);
  }
  QString status = problems.join(QStringLiteral("; "));
  if (outcome.ran && outcome.frameCount == 0) {
    status = kNoFrames + QStringLiteral(" \u2014 ") + status;
  }
  SetLineText(text4_, status);
}

void Form1::ExitCommand() { platform_.end->End(); }

void Form1::InfoCommand() { ShowForm2(*platform_.shell); }

void Form1::ToggleSwitch(QAction* item, bool& value) {
  value = !value;
  item->setChecked(value);
}

void Form1::RunStarted() {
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

void Form1::RunFinished(std::size_t frameCount) {
  // The echoes and the selector's entries are complete before any window event runs.
  richTextBox1_->EndRun();
  frameListModel_->Publish();
  if (frameCount == 0) SetLineText(text4_, kNoFrames);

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

}  // namespace vesk::ui
