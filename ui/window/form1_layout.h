#pragma once

#include <array>

#include "core/channels.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QPushButton;
class QRadioButton;

namespace vesk::ui {

class ChartWidget;
class FittedTextBox;
class LogPane;
class Shape;

inline constexpr std::size_t kLamps = 8;

// The main window's controls and menu items, each under its layout name (as objectName); they
// belong to the window.
struct Form1Controls {
  std::array<QLineEdit*, 2> text3{};  // Text3(0) the frame's report, Text3(1) the mode
  QComboBox* combo1 = nullptr;        // the frame selector
  FittedTextBox* text2 = nullptr;     // the frame counter
  QGroupBox* frame2 = nullptr;        // "Telemetry"
  std::array<QRadioButton*, kChannelCount> option1{};
  QButtonGroup* options = nullptr;                // Option1(0) to (4), one selected at a time
  std::array<QLabel*, kChannelCount> label1{};    // channel names
  std::array<QLineEdit*, kChannelCount> text1{};  // channel values
  std::array<QLabel*, kChannelCount> label2{};    // channel units
  QLineEdit* text6 = nullptr;                     // message of status bit 3
  QGroupBox* frame3 = nullptr;                    // "status bits"
  std::array<Shape*, kLamps> shapes{};            // Shape1 to Shape8
  QLineEdit* text5 = nullptr;                     // message of status bit 1
  QLabel* image1 = nullptr;                       // the logo
  QGroupBox* frame1 = nullptr;                    // the chart's group, captioned by channel
  ChartWidget* chart = nullptr;                   // MSChart1
  LogPane* richTextBox1 = nullptr;                // the log pane
  QPushButton* commandExit = nullptr;
  FittedTextBox* text4 = nullptr;  // the status line

  QAction* menuTextFileOpen = nullptr;
  QAction* menuListen = nullptr;
  QAction* menuStopListening = nullptr;
  QAction* menuPassSummary = nullptr;
  QAction* menuSaveChart = nullptr;
  QAction* menuFileExit = nullptr;
  QAction* writeRawFile = nullptr;
  QAction* writeTlmFile = nullptr;
  QAction* followLog = nullptr;
  QAction* mnuInfo = nullptr;
};

// Builds the window's layout on `window`: a client area of the layout's size with every control
// in its place, colours and fonts, and the menus; no behaviour. `decimalMark` is the chart's.
Form1Controls BuildForm1Layout(QMainWindow& window, char decimalMark);

// The Tab order of the layout, over the controls that take the focus.
void SetForm1TabOrder(const Form1Controls& controls);

}  // namespace vesk::ui
