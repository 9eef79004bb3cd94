/*
 * Builds the main window's controls at fixed positions and hands them back as plain pointers in
 * one struct. BuildForm1Layout starts with an empty struct, BuildClient fills in the controls and
 * BuildMenus the actions. Measures are written in twips and converted by TwipsRect and Px, and a
 * control inside a group is placed relative to that group, its parent. SetForm1TabOrder needs the
 * finished struct, so it comes after BuildForm1Layout.
 */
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

// Makes the layout name of one control of a row: "Option1" and 4 give "Option1(4)".
QString Indexed(const char* name, int index) {
  return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

// Changes a copy of the palette and sets it back, so the widget's other colours stay. The Text
// role colours what stands in an entry box; a label draws with WindowText instead.
void SetTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Text, colour);
  widget->setPalette(palette);
}

// Returns the box as its own type, so a caller that asks for FittedTextBox can go on to call
// SetShrinkFloor. The font set here is the normal one; a caller that wants another must set it
// afterwards.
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
  // Both end points belong to the line, hence the added pixel. Each end is converted by itself
  // before subtracting, so x2 lands on the same pixel as any other control placed at that x,
  // without a rounding difference.
  auto* line = Place(new QFrame(parent), name, QRect(Px(x1), Px(y), Px(x2) - Px(x1) + 1, 1));
  // A child widget does not fill its own background by default; without this the palette's Window
  // colour set below would not be seen.
  line->setAutoFillBackground(true);
  QPalette palette = line->palette();
  palette.setColor(QPalette::Window, palette.color(QPalette::WindowText));
  line->setPalette(palette);
  return line;
}

void BuildClient(QMainWindow& window, char decimalMark, Form1Controls& c) {
  auto* client = new QWidget(&window);
  client->setObjectName(QStringLiteral("client"));
  // The controls have absolute places and no layout manager moves them, so the area keeps one
  // size.
  client->setFixedSize(Px(9720), Px(8520));
  window.setCentralWidget(client);

  for (int i = 0; i < 2; ++i) {
    c.reportAndMode[i] =
        TextBox(client, Indexed("Text3", i),
                i == 0 ? TwipsRect(120, 120, 4095, 285) : TwipsRect(4320, 120, 3015, 285), true);
    c.reportAndMode[i]->setFont(WindowFont(true));
    SetBase(c.reportAndMode[i], ScrollBarColour());
  }
  SetTextColour(c.reportAndMode[1], FromBgr(kBlue));

  c.frameSelector =
      Place(new QComboBox(client), QStringLiteral("Combo1"), TwipsRect(7440, 120, 1215, 315));
  c.frameSelector->setEditable(false);
  // A run may add hundreds of thousands of entries: no measuring of them all. The list drops
  // down as a list of a dozen rows below the box (the style's own popup would measure every
  // row and cover the screen's height).
  c.frameSelector->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  c.frameSelector->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
  c.frameSelector->setMaxVisibleItems(12);
  // Uniform sizes let the list measure one row and take it for the rest. The cast is needed
  // because view() returns the general item view, which has no such setting.
  if (auto* view = qobject_cast<QListView*>(c.frameSelector->view()))
    view->setUniformItemSizes(true);

  c.frameCounter = TextBox<FittedTextBox>(client, QStringLiteral("Text2"),
                                          TwipsRect(8760, 120, 855, 285), true, false);
  SetBase(c.frameCounter, ButtonFaceColour());
  SetTextColour(c.frameCounter, MenuTextColour());
  // "#123456/250000" does not fit the counter's width: it is drawn smaller, to a size that
  // still reads, rather than cut off into another number.
  c.frameCounter->SetShrinkFloor(6);

  Line(client, QStringLiteral("Line1"), 0, 0, 9600);
  Line(client, QStringLiteral("Line2"), 120, 480, 9600);

  c.telemetryGroup = Place(new GroupFrame(QStringLiteral("Telemetry"), client),
                           QStringLiteral("Frame2"), TwipsRect(120, 480, 9495, 2295));
  c.telemetryGroup->setFont(WindowFont(true));
  // The group is not a widget and takes no place on the window; the window is its parent only so
  // that it is deleted with it.
  c.channelChoice = new QButtonGroup(&window);
  c.channelChoice->setExclusive(true);
  for (int i = 0; i < kChannelCount; ++i) {
    // Rows lie 240 twips apart: channel 0 at 600, channel 4 at 600 + 960 = 1560. The value boxes
    // are 285 high and so reach 45 twips into the next row.
    const int top = 600 + 240 * i;
    c.channelOptions[i] = Place(new QRadioButton(QStringLiteral("Option1"), c.telemetryGroup),
                                Indexed("Option1", i), TwipsRect(120, top, 255, 255));
    c.channelOptions[i]->setFont(WindowFont());
    // The button's id is the channel's index, so checkedId() gives the channel directly, or -1
    // while none is selected. TakeAppended relies on this.
    c.channelChoice->addButton(c.channelOptions[i], i);
    c.channelNames[i] =
        PlainLabel(c.telemetryGroup, Indexed("Label1", i), TwipsRect(480, top, 1455, 255));
    c.channelValues[i] =
        TextBox(c.telemetryGroup, Indexed("Text1", i), TwipsRect(1920, top, 735, 285), true);
    c.channelUnits[i] =
        PlainLabel(c.telemetryGroup, Indexed("Label2", i), TwipsRect(2760, top, 375, 255));
  }
  // Without a border and in the button face colour the box looks like text on the group, yet its
  // text can still be selected and copied.
  c.bit3Message = TextBox(c.telemetryGroup, QStringLiteral("Text6"),
                          TwipsRect(3480, 240, 5775, 285), true, false);
  SetBase(c.bit3Message, ButtonFaceColour());
  c.statusBitsGroup = Place(new GroupFrame(QStringLiteral("status bits"), c.telemetryGroup),
                            QStringLiteral("Frame3"), TwipsRect(3480, 600, 3015, 1215));
  // A child without a font of its own takes its parent's, here the telemetry group's
  // WindowFont(true), so the normal font is set explicitly.
  c.statusBitsGroup->setFont(WindowFont());
  // k counts from 1 for the names, the array from 0: k = 1 is lamps[0], "Shape1", at 120, and k =
  // 8 is lamps[7], "Shape8", at 120 + 2520 = 2640. That lamp ends at 2895, inside the group's
  // width of 3015.
  for (int k = 1; k <= static_cast<int>(c.lamps.size()); ++k) {
    c.lamps[k - 1] = Place(new Shape(c.statusBitsGroup), QStringLiteral("Shape%1").arg(k),
                           TwipsRect(120 + 360 * (k - 1), 360, 255, 615));
  }
  c.bit1Message = TextBox(c.telemetryGroup, QStringLiteral("Text5"),
                          TwipsRect(3480, 1920, 5775, 285), true, false);
  SetBase(c.bit1Message, ButtonFaceColour());
  c.logo = Place(new QLabel(c.telemetryGroup), QStringLiteral("Image1"),
                 TwipsRect(7560, 360, 1800, 1575));
  c.logo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  c.logo->setPixmap(Picture(QStringLiteral("logo")));

  c.chartGroup = Place(new GroupFrame(QString(), client), QStringLiteral("Frame1"),
                       TwipsRect(120, 2880, 9495, 4335));
  c.chartGroup->setFont(WindowFont(true));
  c.chart = Place(new ChartWidget(decimalMark, c.chartGroup), QStringLiteral("MSChart1"),
                  TwipsRect(120, 240, 9255, 3975));
  // Set for the same reason as the status bits' font: the chart would otherwise take the font of
  // its group.
  c.chart->setFont(WindowFont());
  c.chart->setToolTip(QStringLiteral("graphical value"));

  c.logPane =
      Place(new LogPane(client), QStringLiteral("RichTextBox1"), TwipsRect(120, 7320, 8055, 735));
  c.logPane->setFont(CourierFont(9.75));

  c.exitButton = Place(new QPushButton(QStringLiteral("Exit"), client),
                       QStringLiteral("CommandExit"), TwipsRect(8520, 7440, 1095, 495));
  c.exitButton->setFont(WindowFont(true));

  // No shrink floor is set here, so the status line keeps the class's own, unlike the frame
  // counter.
  c.statusLine = TextBox<FittedTextBox>(client, QStringLiteral("Text4"),
                                        TwipsRect(120, 8160, 8295, 285), true, false);
  SetBase(c.statusLine, ButtonFaceColour());
}

void BuildMenus(QMainWindow& window, Form1Controls& c) {
  QMenuBar* bar = window.menuBar();
  bar->setFont(WindowFont());

  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("MnuFile"));
  c.openTextFile = file->addAction(QStringLiteral("&Open Text File"));
  c.openTextFile->setObjectName(QStringLiteral("MenuTextFileOpen"));
  c.openTextFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  // Beyond the layout's two items: listening to a TNC or the network, and the pass at a glance
  // (the chart saved once a run has frames).
  c.listen = file->addAction(QStringLiteral("&Listen\u2026"));
  c.listen->setObjectName(QStringLiteral("MenuListen"));
  // The letters after the ampersands in this menu are O, L, T, S, C and X. A new item needs a
  // different one, since a letter used twice only moves the highlight between its items instead of
  // choosing one.
  c.stopListening = file->addAction(QStringLiteral("Stop Lis&tening"));
  c.stopListening->setObjectName(QStringLiteral("MenuStopListening"));
  // TakeLive enables it when the live source is one that listens, and EndLive disables it again.
  c.stopListening->setEnabled(false);
  c.passSummary = file->addAction(QStringLiteral("Pass &Summary\u2026"));
  c.passSummary->setObjectName(QStringLiteral("MenuPassSummary"));
  c.saveChart = file->addAction(QStringLiteral("Save &Chart\u2026"));
  c.saveChart->setObjectName(QStringLiteral("MenuSaveChart"));
  c.saveChart->setEnabled(false);
  c.fileExit = file->addAction(QStringLiteral("E&xit"));
  c.fileExit->setObjectName(QStringLiteral("MenuFileExit"));
  c.fileExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

  QMenu* settings = bar->addMenu(QStringLiteral("&Settings"));
  settings->setObjectName(QStringLiteral("MnuSettings"));
  c.writeRawFile = settings->addAction(QStringLiteral("Write &RAW File"));
  c.writeRawFile->setObjectName(QStringLiteral("WriteRawFile"));
  c.writeTlmFile = settings->addAction(QStringLiteral("Write &TLM File"));
  c.writeTlmFile->setObjectName(QStringLiteral("WriteTLMFile"));
  // Nothing is connected to the items yet, so checking them here runs no command.
  for (QAction* item : {c.writeRawFile, c.writeTlmFile}) {
    item->setCheckable(true);
    item->setChecked(true);
  }
  // Off at every start, never saved, like the two above.
  c.followLog = settings->addAction(QStringLiteral("&Follow Log"));
  c.followLog->setObjectName(QStringLiteral("FollowLog"));
  c.followLog->setCheckable(true);
  c.followLog->setChecked(false);
  // Kept from one start to the next, unlike the switches.
  c.sourceCall = settings->addAction(QStringLiteral("Source &Call\u2026"));
  c.sourceCall->setObjectName(QStringLiteral("MenuSourceCall"));

  // A title without items: a command of its own on the menu bar.
  c.info = bar->addAction(QStringLiteral("&Info"));
  c.info->setObjectName(QStringLiteral("MnuInfo"));
}

}  // namespace

Form1Controls BuildForm1Layout(QMainWindow& window, char decimalMark) {
  Form1Controls c;
  BuildClient(window, decimalMark, c);
  BuildMenus(window, c);
  return c;
}

// Lists the controls in the wanted order, drops those without focus and links each of the rest to
// its neighbour. The filter reads every pointer in the list, so none may be null.
void SetForm1TabOrder(const Form1Controls& c) {
  QList<QWidget*> order = {c.reportAndMode[0]};
  for (QRadioButton* option : c.channelOptions) order << option;
  order << c.exitButton << c.chartGroup << c.frameCounter << c.chart << c.statusLine << c.logPane
        << c.reportAndMode[1] << c.telemetryGroup;
  // The value boxes go from the last channel up to the first, against the order of the option
  // buttons above.
  for (auto box = c.channelValues.rbegin(); box != c.channelValues.rend(); ++box) order << *box;
  // These indices are written out for five channels and do not follow kChannelCount; a change of
  // that number needs a change here too.
  order << c.channelNames[4] << c.channelUnits[4] << c.channelNames[3] << c.channelUnits[3]
        << c.channelNames[2] << c.channelUnits[2] << c.channelNames[1] << c.channelUnits[1]
        << c.channelUnits[0] << c.channelNames[0];
  order << c.frameSelector << c.statusBitsGroup << c.bit1Message << c.bit3Message;
  // Labels and group boxes take no focus; Qt chains only the controls that do.
  order.removeIf([](const QWidget* widget) { return widget->focusPolicy() == Qt::NoFocus; });
  // The links must be made from front to back, because each call puts the second widget right
  // after the first: a, b, c gives (a, b), then (b, c). With fewer than two controls left the loop
  // does nothing.
  for (qsizetype i = 0; i + 1 < order.size(); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
}

}  // namespace vesk::ui
