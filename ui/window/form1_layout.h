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

// The main window's controls and menu items, each field named for what it is; every control
// and item carries its layout name as objectName ("Text3(0)", "Combo1", "Shape3", ...), which
// the tests and the accessibility layer use. They belong to the window.
struct Form1Controls {
  std::array<QLineEdit*, 2> reportAndMode{};  // Text3(0) the frame's report, Text3(1) the mode
  QComboBox* frameSelector = nullptr;         // Combo1
  FittedTextBox* frameCounter = nullptr;      // Text2
  QGroupBox* telemetryGroup = nullptr;        // Frame2, "Telemetry"
  std::array<QRadioButton*, kChannelCount> channelOptions{};  // Option1(0) to (4)
  QButtonGroup* channelChoice = nullptr;              // the option buttons, one selected at a time
  std::array<QLabel*, kChannelCount> channelNames{};  // Label1(0) to (4)
  std::array<QLineEdit*, kChannelCount> channelValues{};  // Text1(0) to (4)
  std::array<QLabel*, kChannelCount> channelUnits{};      // Label2(0) to (4)
  QLineEdit* bit3Message = nullptr;                       // Text6, the message of status bit 3
  QGroupBox* statusBitsGroup = nullptr;                   // Frame3, "status bits"
  std::array<Shape*, kLamps> lamps{};                     // Shape1 to Shape8
  QLineEdit* bit1Message = nullptr;                       // Text5, the message of status bit 1
  QLabel* logo = nullptr;                                 // Image1
  QGroupBox* chartGroup = nullptr;      // Frame1, the chart's group, captioned by channel
  ChartWidget* chart = nullptr;         // MSChart1
  LogPane* logPane = nullptr;           // RichTextBox1
  QPushButton* exitButton = nullptr;    // CommandExit
  FittedTextBox* statusLine = nullptr;  // Text4

  QAction* openTextFile = nullptr;   // MenuTextFileOpen
  QAction* listen = nullptr;         // MenuListen
  QAction* stopListening = nullptr;  // MenuStopListening
  QAction* passSummary = nullptr;    // MenuPassSummary
  QAction* saveChart = nullptr;      // MenuSaveChart
  QAction* fileExit = nullptr;       // MenuFileExit
  QAction* writeRawFile = nullptr;
  QAction* writeTlmFile = nullptr;
  QAction* followLog = nullptr;
  QAction* sourceCall = nullptr;  // MenuSourceCall
  QAction* info = nullptr;        // MnuInfo
};

// Builds the window's layout on `window`: a client area of the layout's size with every control
// in its place, colours and fonts, and the menus; no behaviour. `decimalMark` is the chart's.
Form1Controls BuildForm1Layout(QMainWindow& window, char decimalMark);

// The Tab order of the layout, over the controls that take the focus.
void SetForm1TabOrder(const Form1Controls& controls);

}  // namespace vesk::ui
