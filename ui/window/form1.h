#pragma once

#include <QList>
#include <QMainWindow>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "archive/run_rows.h"
#include "core/channels.h"
#include "core/followed_run.h"
#include "core/heard_time.h"
#include "core/session.h"
#include "live/packet_link.h"
#include "report/passes.h"
#include "report/side_files.h"
#include "ui/archive/archive_settings.h"
#include "ui/live/listen_dialog.h"
#include "ui/live/live_control.h"
#include "ui/platform/platform.h"
#include "ui/window/form1_layout.h"
#include "ui/window/frame_view.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vesk::ui {

// Joins the parts of the status line: "PATH — following".
inline const QString kDash = QStringLiteral(" \u2014 ");

class ArchiveWindow;
class BackgroundArchive;
class ChartWidget;
class FittedTextBox;
class FrameListModel;
class LiveSource;
class LogPane;
class PassSummaryWindow;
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
  // The open command after its dialog: opens `path` (the dialog's answer; empty after a
  // cancel). A log named on the command line or dropped on the window is opened this way.
  void OpenLog(const QString& path);
  void ExitCommand();
  void InfoCommand();

  // Whether the window follows the log of its latest run (the Follow Log switch was on).
  [[nodiscard]] bool Following() const { return run_ && run_->Following(); }
  // Looks at the live source for what has come (the followed log's appended lines), as its
  // own notifications do.
  void LookAtFollowedLog();

  // Listens to the TNC at `address` (with `baud` for a serial device) and writes what it hears
  // into `log`, which is decoded as it is written: the LOG's lines so far first, as an open
  // command runs, then every packet's line as it comes. Returns the usage error when the
  // address or the baud rate does not parse, or why the address is refused ("PATH: not a serial
  // device"); nothing else happens then. Otherwise empty.
  QString Listen(const QString& address, const QString& baud, const QString& log);
  // Listens to the network's server at `server` (HOST:PORT, or HOST for port 14580), logged in
  // as `call` with `filter`, as Listen does; the same answers.
  QString ListenToServer(const QString& server, const QString& call, const QString& filter,
                         const QString& log);
  // The latest run's outcome so far, or nothing before the first run.
  [[nodiscard]] const RunOutcome* LastOutcome() const { return run_ ? &run_->Outcome() : nullptr; }
  // Saves the chart as shown, with its group's caption, to `path` (.png or .svg); false with
  // `error` set when the name asks for neither or the file cannot be written.
  bool SaveChart(const QString& path, QString& error);

  // The station's archive: the file the runs kept store into and the Archive window reads (the
  // remembered place, or the one the command line names for this start, which is not
  // remembered), and the commands of its menu items.
  void SetArchiveFile(const QString& path);
  [[nodiscard]] const QString& ArchiveFile() const { return archiveFile_; }
  void KeepInArchiveCommand();
  void ArchiveSettingsCommand();
  void ArchiveCommand();
  // The archive's writer, once a run has been kept; null before.
  [[nodiscard]] BackgroundArchive* ArchiveWriterThread() const { return archive_; }

  // Whether the window listens to a TNC (its live source ends with Stop Listening).
  [[nodiscard]] bool IsListening() const;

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
  void FrameAdded(const FrameEvent& event) override;
  void RunFinished(std::size_t frameCount) override;
  void ReadProgress(std::uint64_t bytesRead, std::uint64_t logSize) override;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void ConnectCommands();
  // What every run of an open command starts with, for a log opened or listened into at
  // `path`: the live source ended, the path selected and shown, the channels labelled
  // afresh. Returns the open's number, which a later open makes stale; `newestFirst` for a run
  // that ends by showing its newest frame.
  std::uint64_t BeginOpen(const QString& path, bool newestFirst);
  // InitChannels on the session's table, then the channel rows relabelled.
  void InitChannels();
  void RelabelChannels();
  void FrameSelected(int index);
  void ChannelSelected(int ch);
  void HighlightValueBox(int ch);
  void ToggleSwitch(QAction* item, bool& value);
  void SetAccessibleNames();

  // The status line: `text`, whose `paths` lose their middle first where it is too long.
  void ShowStatus(const QString& text, const QList<QString>& paths = {});
  // The status line after a run over `path`: the path, or "no VESK frames found" when the run
  // found none; the problems ("FILE: REASON", joined by "; ") in the path's place. `suffix`
  // follows, telling how following stands.
  void ShowRunStatus(const QString& path, const RunOutcome& outcome, const QString& suffix = {});

  // The live source after the latest run (started already): its looks reach the controls here.
  void TakeLive(LiveSource* source);
  void LookStarting();
  // Takes a look's lines into the window: the pane's end, the frame selector, the newest frame
  // when it was the selected one, the counter, the chart and the status line.
  void TakeAppended(const FollowedRun::Appended& appended);
  // How the live source stands: "PATH — following" (or that the log is gone), "PATH —
  // listening to ADDRESS" (or why the link is down).
  void ShowLiveStatus();
  void LiveStatusChanged();
  // Ends the live source; with `reason` the status line tells its end (the reason, when not
  // empty, or the source's own once it ended by itself), without it nothing is said. With
  // `decodeHeldLine` a held last line is decoded first.
  void EndLive(const std::optional<QString>& reason, bool decodeHeldLine = false);
  void ToggleFollowing();
  // Listening to a TNC or the network: the dialog's command, the link's start and its end.
  void ListenCommand();
  void ListenThrough(std::unique_ptr<PacketLink> link, const QString& log);
  // The stream options the platform gives the links (the tests' lookup), or the system's.
  [[nodiscard]] StreamOptions StreamOptionsGiven() const;
  void StopListeningCommand();
  // The settings kept from the last start: the Listen dialog's fields, the source call and the
  // open dialog's folder. And the command that sets the source call.
  void TakeKeptSettings();
  void KeepListenSettings();
  void SourceCallCommand();
  // The pass at a glance: the summary window, kept current, and the chart saved as a picture,
  // enabled once the run has frames.
  void PassChanged();
  [[nodiscard]] QString PointDescription(int row) const;
  void ShowPassSummary();
  void PassSummaryCommand();
  void SaveChartCommand();
  void LoadArchivePlace();
  void ArchiveFailed(const QString& path, const QString& reason);
  // A server's archive: the frames that wait for it and those left out, or nothing once it
  // takes them again.
  void ArchiveServerStatus(const QString& path, const QString& told);
  // The status line again after the archive's problem changed, as the run or its live source
  // stands.
  void ShowArchiveProblem();
  // A new run: no archive problem told yet.
  void ResetArchiveStatus();
  // Tells the frames of the latest run left out of the archive (no zone, no time) in the status
  // line, as the archive's problem, unless a failure or the server's status is told there.
  void NoteLeftOut();
  void ArchiveStored();
  [[nodiscard]] QString ChartNote() const;
  DecoderSession& session_;
  Platform platform_;
  DiskSideFiles sideFiles_;
  // The open commands and the live source.
  LiveControl live_;
  // Where the open dialog starts: the folder of the latest log opened, or the current folder.
  QString dialogFolder_;

  // The progress of a long run in the status line.
  qint64 runStartedAt_ = 0;      // ms on the platform's clock
  qint64 progressShownAt_ = -1;  // ms into the run; -1 while none is shown
  QString runPath_;              // and of the latest run, whose log may be followed

  // What every run of the window tells: the window, the passes that the pass summary reads, and
  // the archive's glue when Keep in Archive is on, made into `archiving`, which must live as long
  // as the run.
  [[nodiscard]] RunObservers Observers(std::unique_ptr<ArchiveRunObserver>& archiving);
  // The latest run, kept for following its log.
  bool followLog_ = false;
  // The latest run's archive glue, which it holds until it is destroyed: declared before it.
  std::unique_ptr<ArchiveRunObserver> runArchive_;  // null while Keep in Archive was off
  std::unique_ptr<FollowedRun> run_;
  ListenSettings listenSettings_;  // the dialog's fields, kept until the program ends
  std::size_t framesBefore_ = 0;   // at the start of a look
  int selectedBefore_ = -1;

  // The latest run's frames as they arrived, pass by pass, for the pass summary.
  PassTallies passes_{std::int64_t{kDefaultPassGapMinutes} * 60000};
  PassSummaryWindow* summary_ = nullptr;

  // The station's archive.
  ArchivePlace archivePlace_;
  QString archiveFile_;
  BackgroundArchive* archive_ = nullptr;
  ArchiveWindow* archiveWindow_ = nullptr;
  std::optional<RunProblem> archiveProblem_;  // of the latest run, told with its side files'
  // What archiveProblem_ tells: the frames left out only while nothing else is told.
  enum class ArchiveTold { kFailure, kServer, kLeftOut };
  ArchiveTold archiveTold_ = ArchiveTold::kFailure;
  // How the latest run's live source ended, for the status line shown again after it.
  QString endedSuffix_;

  Form1Controls ui_;
  FrameListModel* frameListModel_ = nullptr;
  std::unique_ptr<FrameView> frameView_;
};

}  // namespace vesk::ui
