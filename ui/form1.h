#pragma once

#include <QMainWindow>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/channels.h"
#include "core/decode_run.h"
#include "core/session.h"
#include "report/side_files.h"
#include "ui/frame_view.h"
#include "ui/platform.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vesk::ui {

class ChartWidget;
class FrameListModel;
class LogPane;
class Shape;

// The main window: frame selector, telemetry group with the channel rows and the status
// lamps, channel chart, log pane and status line, and the menus that open a log, switch the
// side files and show the information window. It answers the notifications of a decode run.
// Every control carries its layout name as objectName ("Text1(0)", "Combo1", "Shape3", ...).
class Form1 : public QMainWindow, public RunObserver {
  Q_OBJECT

 public:
  // Builds the window on `session` and runs its load step: the channel table is filled and the
  // channel rows labelled. `platform` supplies the file dialog, the busy pointer, the event
  // pump, the program's end and the shell; they and the session must outlive the window.
  Form1(DecoderSession& session, const Platform& platform, QWidget* parent = nullptr);
  ~Form1() override;

  // The commands of the menus and the Exit button.
  void OpenCommand();
  // The open command after its dialog: opens `path` (the dialog's answer; empty after a cancel).
  void OpenLog(const QString& path);
  void ExitCommand();
  void InfoCommand();

  // Selects an entry of the frame selector (from 0) as the user would; the frame selection
  // runs, pending window events included.
  void SelectFrameEntry(int index);
  // Selects the option button of channel `ch` (0 to 4); the channel selection runs, also
  // when that channel was already the selected one.
  void SelectChannel(int ch);

  // Shows the frame store's slot `seq` (0 to 999) in the frame view.
  void ShowFrame(std::int64_t seq);
  // Captions the chart group and charts channel `ch` over the frame list.
  void ShowChannelChart(int ch);

  // Places the window in the middle of its screen.
  void CentreOnScreen();

  void RunStarted() override;
  void TaggedLine(std::string_view line) override;
  void FrameAdded(const TelemetryReport& report, const FrameRecord& frame,
                  std::uint64_t lineNumber) override;
  void RunFinished(std::size_t frameCount) override;

 private:
  void BuildControls();
  void BuildMenus();
  void BuildTabOrder();
  // InitChannels on the session's table, then the channel rows relabelled.
  void InitChannels();
  void RelabelChannels();
  void FrameSelected(int index);
  void ChannelSelected(int ch);
  void HighlightValueBox(int ch);
  void ToggleSwitch(QAction* item, bool& value);

  DecoderSession& session_;
  Platform platform_;
  DiskSideFiles sideFiles_;
  // Counts open commands, so that a run that ends after a later one leaves that one's status.
  std::uint64_t opens_ = 0;

  QLineEdit* text3_[2] = {};
  QComboBox* combo1_ = nullptr;
  FrameListModel* frameListModel_ = nullptr;
  QLineEdit* text2_ = nullptr;
  QGroupBox* frame2_ = nullptr;
  std::array<QRadioButton*, kChannelCount> option1_{};
  QButtonGroup* options_ = nullptr;
  std::array<QLabel*, kChannelCount> label1_{};
  std::array<QLineEdit*, kChannelCount> text1_{};
  std::array<QLabel*, kChannelCount> label2_{};
  QLineEdit* text6_ = nullptr;
  QGroupBox* frame3_ = nullptr;
  std::array<Shape*, FrameView::kLamps> shapes_{};
  QLineEdit* text5_ = nullptr;
  QLabel* image1_ = nullptr;
  QGroupBox* frame1_ = nullptr;
  ChartWidget* chart_ = nullptr;
  LogPane* richTextBox1_ = nullptr;
  QPushButton* commandExit_ = nullptr;
  QLineEdit* text4_ = nullptr;
  QAction* writeRawFile_ = nullptr;
  QAction* writeTlmFile_ = nullptr;
  std::unique_ptr<FrameView> frameView_;
};

}  // namespace vesk::ui
