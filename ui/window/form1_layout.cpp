#include "ui/window/form1_layout.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>

#include "ui/chart/chart_widget.h"
#include "ui/look/controls.h"
#include "ui/look/pictures.h"
#include "ui/look/place.h"
#include "ui/look/twips_colours_fonts.h"
#include "ui/pane/log_pane.h"

namespace vesk::ui {
namespace {

QString Indexed(const char* name, int index) {
  return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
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

void BuildClient(QMainWindow& window, char decimalMark, Form1Controls& c) {
  auto* client = new QWidget(&window);
  client->setObjectName(QStringLiteral("client"));
  client->setFixedSize(Px(9720), Px(8520));
  window.setCentralWidget(client);

  for (int i = 0; i < 2; ++i) {
    c.text3[i] =
        TextBox(client, Indexed("Text3", i),
                i == 0 ? TwipsRect(120, 120, 4095, 285) : TwipsRect(4320, 120, 3015, 285), true);
    c.text3[i]->setFont(WindowFont(true));
    SetBase(c.text3[i], ScrollBarColour());
  }
  SetTextColour(c.text3[1], FromBgr(kBlue));

  c.combo1 =
      Place(new QComboBox(client), QStringLiteral("Combo1"), TwipsRect(7440, 120, 1215, 315));
  c.combo1->setEditable(false);
  // A run may add hundreds of thousands of entries: no measuring of them all. The list drops
  // down as a list of a dozen rows below the box (the style's own popup would measure every
  // row and cover the screen's height).
  c.combo1->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  c.combo1->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
  c.combo1->setMaxVisibleItems(12);
  if (auto* view = qobject_cast<QListView*>(c.combo1->view())) view->setUniformItemSizes(true);

  c.text2 = TextBox<FittedTextBox>(client, QStringLiteral("Text2"), TwipsRect(8760, 120, 855, 285),
                                   true, false);
  SetBase(c.text2, ButtonFaceColour());
  SetTextColour(c.text2, MenuTextColour());
  // "#123456/250000" does not fit the counter's width: it is drawn smaller, to a size that
  // still reads, rather than cut off into another number.
  c.text2->SetShrinkFloor(6);

  Line(client, QStringLiteral("Line1"), 0, 0, 9600);
  Line(client, QStringLiteral("Line2"), 120, 480, 9600);

  c.frame2 = Place(new GroupFrame(QStringLiteral("Telemetry"), client), QStringLiteral("Frame2"),
                   TwipsRect(120, 480, 9495, 2295));
  c.frame2->setFont(WindowFont(true));
  c.options = new QButtonGroup(&window);
  c.options->setExclusive(true);
  for (int i = 0; i < kChannelCount; ++i) {
    const int top = 600 + 240 * i;
    c.option1[i] = Place(new QRadioButton(QStringLiteral("Option1"), c.frame2),
                         Indexed("Option1", i), TwipsRect(120, top, 255, 255));
    c.option1[i]->setFont(WindowFont());
    c.options->addButton(c.option1[i], i);
    c.label1[i] = PlainLabel(c.frame2, Indexed("Label1", i), TwipsRect(480, top, 1455, 255));
    c.text1[i] = TextBox(c.frame2, Indexed("Text1", i), TwipsRect(1920, top, 735, 285), true);
    c.label2[i] = PlainLabel(c.frame2, Indexed("Label2", i), TwipsRect(2760, top, 375, 255));
  }
  c.text6 =
      TextBox(c.frame2, QStringLiteral("Text6"), TwipsRect(3480, 240, 5775, 285), true, false);
  SetBase(c.text6, ButtonFaceColour());
  c.frame3 = Place(new GroupFrame(QStringLiteral("status bits"), c.frame2),
                   QStringLiteral("Frame3"), TwipsRect(3480, 600, 3015, 1215));
  c.frame3->setFont(WindowFont());
  for (int k = 1; k <= static_cast<int>(c.shapes.size()); ++k) {
    c.shapes[k - 1] = Place(new Shape(c.frame3), QStringLiteral("Shape%1").arg(k),
                            TwipsRect(120 + 360 * (k - 1), 360, 255, 615));
  }
  c.text5 =
      TextBox(c.frame2, QStringLiteral("Text5"), TwipsRect(3480, 1920, 5775, 285), true, false);
  SetBase(c.text5, ButtonFaceColour());
  c.image1 =
      Place(new QLabel(c.frame2), QStringLiteral("Image1"), TwipsRect(7560, 360, 1800, 1575));
  c.image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  c.image1->setPixmap(Picture(QStringLiteral("logo")));

  c.frame1 = Place(new GroupFrame(QString(), client), QStringLiteral("Frame1"),
                   TwipsRect(120, 2880, 9495, 4335));
  c.frame1->setFont(WindowFont(true));
  c.chart = Place(new ChartWidget(decimalMark, c.frame1), QStringLiteral("MSChart1"),
                  TwipsRect(120, 240, 9255, 3975));
  c.chart->setFont(WindowFont());
  c.chart->setToolTip(QStringLiteral("graphical value"));

  c.richTextBox1 =
      Place(new LogPane(client), QStringLiteral("RichTextBox1"), TwipsRect(120, 7320, 8055, 735));
  c.richTextBox1->setFont(CourierFont(9.75));

  c.commandExit = Place(new QPushButton(QStringLiteral("Exit"), client),
                        QStringLiteral("CommandExit"), TwipsRect(8520, 7440, 1095, 495));
  c.commandExit->setFont(WindowFont(true));

  c.text4 = TextBox<FittedTextBox>(client, QStringLiteral("Text4"), TwipsRect(120, 8160, 8295, 285),
                                   true, false);
  SetBase(c.text4, ButtonFaceColour());
}

void BuildMenus(QMainWindow& window, Form1Controls& c) {
  QMenuBar* bar = window.menuBar();
  bar->setFont(WindowFont());

  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("MnuFile"));
  c.menuTextFileOpen = file->addAction(QStringLiteral("&Open Text File"));
  c.menuTextFileOpen->setObjectName(QStringLiteral("MenuTextFileOpen"));
  c.menuTextFileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  // Beyond the layout's two items: listening to a TNC, and the pass at a glance, enabled once
  // a run has frames.
  c.menuListen = file->addAction(QStringLiteral("&Listen\u2026"));
  c.menuListen->setObjectName(QStringLiteral("MenuListen"));
  c.menuStopListening = file->addAction(QStringLiteral("Stop Lis&tening"));
  c.menuStopListening->setObjectName(QStringLiteral("MenuStopListening"));
  c.menuStopListening->setEnabled(false);
  c.menuPassSummary = file->addAction(QStringLiteral("Pass &Summary\u2026"));
  c.menuPassSummary->setObjectName(QStringLiteral("MenuPassSummary"));
  c.menuSaveChart = file->addAction(QStringLiteral("Save &Chart\u2026"));
  c.menuSaveChart->setObjectName(QStringLiteral("MenuSaveChart"));
  for (QAction* item : {c.menuPassSummary, c.menuSaveChart}) item->setEnabled(false);
  c.menuFileExit = file->addAction(QStringLiteral("E&xit"));
  c.menuFileExit->setObjectName(QStringLiteral("MenuFileExit"));
  c.menuFileExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

  QMenu* settings = bar->addMenu(QStringLiteral("&Settings"));
  settings->setObjectName(QStringLiteral("MnuSettings"));
  c.writeRawFile = settings->addAction(QStringLiteral("Write &RAW File"));
  c.writeRawFile->setObjectName(QStringLiteral("WriteRawFile"));
  c.writeTlmFile = settings->addAction(QStringLiteral("Write &TLM File"));
  c.writeTlmFile->setObjectName(QStringLiteral("WriteTLMFile"));
  for (QAction* item : {c.writeRawFile, c.writeTlmFile}) {
    item->setCheckable(true);
    item->setChecked(true);
  }
  // Off at every start, never saved, like the two above.
  c.followLog = settings->addAction(QStringLiteral("&Follow Log"));
  c.followLog->setObjectName(QStringLiteral("FollowLog"));
  c.followLog->setCheckable(true);
  c.followLog->setChecked(false);

  // A title without items: a command of its own on the menu bar.
  c.mnuInfo = bar->addAction(QStringLiteral("&Info"));
  c.mnuInfo->setObjectName(QStringLiteral("MnuInfo"));
}

}  // namespace

Form1Controls BuildForm1Layout(QMainWindow& window, char decimalMark) {
  Form1Controls c;
  BuildClient(window, decimalMark, c);
  BuildMenus(window, c);
  return c;
}

void SetForm1TabOrder(const Form1Controls& c) {
  QList<QWidget*> order = {c.text3[0]};
  for (QRadioButton* option : c.option1) order << option;
  order << c.commandExit << c.frame1 << c.text2 << c.chart << c.text4 << c.richTextBox1
        << c.text3[1] << c.frame2;
  for (auto box = c.text1.rbegin(); box != c.text1.rend(); ++box) order << *box;
  order << c.label1[4] << c.label2[4] << c.label1[3] << c.label2[3] << c.label1[2] << c.label2[2]
        << c.label1[1] << c.label2[1] << c.label2[0] << c.label1[0];
  order << c.combo1 << c.frame3 << c.text5 << c.text6;
  // Labels and group boxes take no focus; Qt chains only the controls that do.
  order.removeIf([](const QWidget* widget) { return widget->focusPolicy() == Qt::NoFocus; });
  for (qsizetype i = 0; i + 1 < order.size(); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
}

}  // namespace vesk::ui
