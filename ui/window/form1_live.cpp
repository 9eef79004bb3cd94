// Form1's live source: following the latest run's log, or listening to a TNC into a LOG that
// is decoded as it is written. The window keeps one, through its LiveSource interface.
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>

#include <string>

#include "core/number_text.h"
#include "live/aprs_is_link.h"
#include "live/kiss_link.h"
#include "live/link_status.h"
#include "ui/archive/background_archive.h"
#include "ui/chart/channel_chart.h"
#include "ui/chart/chart_widget.h"
#include "ui/live/listen_dialog.h"
#include "ui/live/live_source.h"
#include "ui/live/log_follower.h"
#include "ui/live/tnc_listener.h"
#include "ui/look/text_codec.h"
#include "ui/pane/log_pane.h"
#include "ui/window/form1.h"
#include "ui/window/frame_list_model.h"

namespace vesk::ui {
namespace {

// The chart of a followed log is redrawn at most this often.
constexpr int kFollowChartMs = 250;

}  // namespace

void Form1::ToggleFollowing() {
  followLog_ = !followLog_;
  ui_.followLog->setChecked(followLog_);
  // A live source that the switch does not end (listening) goes on whatever it says.
  if (LiveSource* source = live_.Source()) {
    if (!followLog_ && source->EndedBy() == LiveSource::EndCommand::kFollowLogOff) {
      EndLive(QStringLiteral("Follow Log was switched off"), true);
    }
    return;
  }
  // Switched on after a run: that run's log is followed from where the run ended.
  if (!followLog_ || !run_ || Following() || !run_->Outcome().ran) return;
  const std::string why = run_->Resume();
  if (why.empty()) {
    auto* follower = new LogFollower(*run_, this);
    follower->Start();
    TakeLive(follower);
  } else {
    ShowRunStatus(runPath_, run_->Outcome(),
                  kDash + QStringLiteral("cannot follow: ") + FromLocalBytes(why));
  }
}

void Form1::TakeLive(LiveSource* source) {
  live_.Take(source);
  connect(source, &LiveSource::LookStarting, this, &Form1::LookStarting);
  connect(source, &LiveSource::Looked, this, &Form1::TakeAppended);
  connect(source, &LiveSource::StatusChanged, this, &Form1::LiveStatusChanged);
  ui_.stopListening->setEnabled(IsListening());
  ui_.chart->SetMinimumRedrawInterval(kFollowChartMs);
  ShowLiveStatus();
}

bool Form1::IsListening() const {
  const LiveSource* source = live_.Source();
  return source != nullptr && source->EndedBy() == LiveSource::EndCommand::kStopListening;
}

void Form1::LookAtFollowedLog() {
  if (LiveSource* source = live_.Source()) source->Look();
}

void Form1::LookStarting() {
  framesBefore_ = session_.frameList.Count();
  selectedBefore_ = ui_.frameSelector->currentIndex();
  ui_.logPane->BeginRun(LogPane::Insert::kAtEnd);
}

void Form1::TakeAppended(const FollowedRun::Appended& appended) {
  ui_.logPane->EndRun();
  frameListModel_->Publish();
  const std::size_t before = framesBefore_;
  const std::size_t count = session_.frameList.Count();
  if (count > before) {
    // The newest frame selected (or none yet): the window follows the newest, as a terminal
    // follows its output. Any other frame stays shown; the counter tells the new count.
    if (selectedBefore_ < 0 || static_cast<std::size_t>(selectedBefore_) + 1 == before) {
      ui_.frameSelector->setCurrentIndex(static_cast<int>(count - 1));
      frameView_->ShowCounter(count - 1, count);
      ShowFrame(SequenceNumber(session_.frameList.At(count - 1)));
    } else {
      frameView_->ShowCounter(static_cast<std::size_t>(selectedBefore_), count);
    }
    const int ch = ui_.channelChoice->checkedId();
    if (ch >= 0) ExtendChannelChart(*ui_.chart, session_, ch, before);
    PassChanged();
  }
  // A look is one transaction of the archive at most.
  if (runArchive_ && archive_) {
    archive_->Commit();
    NoteLeftOut();
  }
  // A change of how the source stands, its end included, is told by the source.
  const LiveSource* source = live_.Source();
  if (source != nullptr && source->Active() && (count > before || !appended.problems.empty())) {
    ShowLiveStatus();
  }
}

void Form1::ShowLiveStatus() {
  ShowRunStatus(runPath_, run_->Outcome(), kDash + live_.Source()->StatusSuffix());
}

void Form1::LiveStatusChanged() {
  const LiveSource* source = live_.Source();
  if (source == nullptr) return;
  if (source->Active()) {
    ShowLiveStatus();
  } else {
    EndLive(QString());
  }
}

void Form1::EndLive(const std::optional<QString>& reason, bool decodeHeldLine) {
  LiveSource* source = live_.Release();
  if (source == nullptr) return;
  source->Stop(reason.value_or(QString()), decodeHeldLine);
  disconnect(source, nullptr, this, nullptr);
  // Not deleted at once: this may run inside one of its signals.
  source->deleteLater();
  ui_.stopListening->setEnabled(false);
  ui_.chart->SetMinimumRedrawInterval(0);
  if (reason) {
    endedSuffix_ = kDash + source->StatusSuffix();
    ShowRunStatus(runPath_, run_->Outcome(), endedSuffix_);
  }
}

void Form1::ListenCommand() {
  ListenPrompt& prompt = platform_.listen ? *platform_.listen : ListenDialogPrompt();
  const std::optional<ListenSettings> chosen =
      prompt.Ask(listenSettings_, *platform_.dialog, dialogFolder_, this);
  if (!chosen) return;
  listenSettings_ = *chosen;
  if (chosen->source == ListenSettings::Source::kAprsIs) {
    ListenToServer(chosen->server, chosen->call, chosen->filter, chosen->log);
  } else {
    Listen(chosen->address, chosen->baud, chosen->log);
  }
}

QString Form1::Listen(const QString& address, const QString& baud, const QString& log) {
  std::string error;
  std::optional<TncAddress> tnc = ParseTncAddress(ToLocalBytes(address), error);
  if (tnc && tnc->kind == TncAddress::Kind::kSerial) {
    const std::optional<int> rate = ParseBaud(ToLocalBytes(baud), error);
    if (rate) tnc->baud = *rate;
    if (!rate) tnc.reset();
  }
  if (!tnc) return FromLocalBytes(error);
  if (const std::optional<std::string> refused = RefusedTncText(*tnc)) {
    return FromLocalBytes(*refused);
  }
  // The dialog offers them next time, also after a restart, and also when --kiss gave them.
  listenSettings_.source = ListenSettings::Source::kTnc;
  listenSettings_.address = address;
  listenSettings_.baud = baud;
  listenSettings_.log = log;
  KeepListenSettings();
  ListenThrough(std::make_unique<KissLink>(*tnc, StreamOptionsGiven()), log);
  return {};
}

QString Form1::ListenToServer(const QString& server, const QString& call, const QString& filter,
                              const QString& log) {
  std::string error;
  const std::optional<ServerAddress> address = ParseServerAddress(ToLocalBytes(server), error);
  const std::string callBytes = ToLocalBytes(call);
  const std::string filterBytes = ToLocalBytes(filter);
  if (!address || !ValidCall(callBytes, error) || !ValidFilter(filterBytes, error)) {
    return FromLocalBytes(error);
  }
  listenSettings_.source = ListenSettings::Source::kAprsIs;
  listenSettings_.server = server;
  listenSettings_.call = call;
  listenSettings_.filter = filter;
  listenSettings_.log = log;
  KeepListenSettings();
  ListenThrough(std::make_unique<AprsIsLink>(AprsIsLogin{*address, callBytes, filterBytes},
                                             StreamOptionsGiven()),
                log);
  return {};
}

StreamOptions Form1::StreamOptionsGiven() const {
  return platform_.linkStream ? *platform_.linkStream : StreamOptions{};
}

void Form1::ListenThrough(std::unique_ptr<PacketLink> link, const QString& log) {
  const QString path = QFileInfo(log).absoluteFilePath();

  // As an open command: another run, a new status line, the channels labelled afresh. The LOG
  // so far ends by showing its newest frame, which is then followed. Until then no frame is
  // shown: the previous log's would look like one heard.
  const std::uint64_t open = BeginOpen(path, true);
  frameView_->Clear();
  std::unique_ptr<ArchiveRunObserver> archiving;
  auto run = std::make_unique<FollowedRun>(session_, Observers(archiving), sideFiles_);
  auto* listener = new TncListener(std::move(link), session_.SelectedPath, *run, this);
  const RunOutcome outcome = listener->Start();
  if (!live_.IsLatest(open) || !listener->Active()) {
    listener->Stop(QString(), false);
    listener->deleteLater();
    if (live_.IsLatest(open)) ShowRunStatus(path, outcome);
    return;
  }
  run_ = std::move(run);
  runArchive_ = std::move(archiving);
  NoteLeftOut();
  runPath_ = path;
  TakeLive(listener);
}

void Form1::StopListeningCommand() {
  if (IsListening()) EndLive(QString());
}

}  // namespace vesk::ui
