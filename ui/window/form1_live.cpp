// Form1's live sources: following the latest run's log, and listening to a TNC into a LOG that
// is decoded as it is written. Both hand their looks to the same two slots.
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>

#include <string>

#include "core/number_text.h"
#include "ui/chart/channel_chart.h"
#include "ui/chart/chart_widget.h"
#include "ui/live/listen_dialog.h"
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
  // Listening follows the LOG it writes whatever the switch says.
  if (listener_) return;
  if (!followLog_) {
    EndFollowing(QStringLiteral("Follow Log was switched off"), true);
    return;
  }
  // Switched on after a run: that run's log is followed from where the run ended.
  if (!run_ || Following() || !run_->Outcome().ran) return;
  const std::string why = run_->Resume();
  if (why.empty()) {
    StartFollowing();
  } else {
    ShowRunStatus(runPath_, run_->Outcome(),
                  kDash + QStringLiteral("cannot follow: ") + FromLocalBytes(why));
  }
}

void Form1::StartFollowing() {
  follower_ = new LogFollower(*run_, this);
  connect(follower_, &LogFollower::LookStarting, this, &Form1::LookStarting);
  connect(follower_, &LogFollower::Looked, this, &Form1::TakeAppended);
  ui_.chart->SetMinimumRedrawInterval(kFollowChartMs);
  ShowLiveStatus();
}

void Form1::LookAtFollowedLog() {
  if (follower_) follower_->Look();
}

void Form1::LookStarting() {
  framesBefore_ = session_.frameList.Count();
  selectedBefore_ = ui_.combo1->currentIndex();
  ui_.richTextBox1->BeginRun(LogPane::Insert::kAtEnd);
}

void Form1::TakeAppended(const DecodeRun::Appended& appended) {
  ui_.richTextBox1->EndRun();
  frameListModel_->Publish();
  const std::size_t before = framesBefore_;
  const std::size_t count = session_.frameList.Count();
  if (count > before) {
    // The newest frame selected (or none yet): the window follows the newest, as a terminal
    // follows its output. Any other frame stays shown; the counter tells the new count.
    if (selectedBefore_ < 0 || static_cast<std::size_t>(selectedBefore_) + 1 == before) {
      ui_.combo1->setCurrentIndex(static_cast<int>(count - 1));
      frameView_->ShowCounter(count - 1, count);
      ShowFrame(SequenceNumber(session_.frameList.At(count - 1)));
    } else {
      frameView_->ShowCounter(static_cast<std::size_t>(selectedBefore_), count);
    }
    const int ch = ui_.options->checkedId();
    if (ch >= 0) ExtendChannelChart(*ui_.chart, session_, ch, before);
    PassChanged();
  }
  if (listener_) {
    // Listening tells its own changes; a LOG that ends it is told there.
    if (count > before || !appended.problems.empty()) ShowLiveStatus();
    return;
  }
  if (!Following()) {
    if (run_ && run_->CurrentState() == FollowedRun::State::kEnded) {
      EndFollowing(FromLocalBytes(run_->EndReason()), false);
    }
    return;
  }
  const FollowedRun::State state = run_->CurrentState();
  if (count > before || !appended.problems.empty() || state != shownState_) ShowLiveStatus();
}

void Form1::ShowLiveStatus() {
  QString suffix;
  if (listener_) {
    const Listening& listening = listener_->State();
    const QString address = FromLocalBytes(listening.Address().text);
    if (listening.CurrentState() == Listening::State::kDown) {
      suffix = kDash + address + QStringLiteral(": ") + FromLocalBytes(listening.Reason()) +
               QStringLiteral("; trying again in %1 s").arg(listening.WaitSeconds());
    } else {
      suffix = kDash + QStringLiteral("listening to ") + address;
    }
    if (const std::uint64_t dropped = listening.NotUnderstood()) {
      suffix += QStringLiteral(" (%1 frame%2 not understood)")
                    .arg(dropped)
                    .arg(dropped == 1 ? QString() : QStringLiteral("s"));
    }
  } else {
    shownState_ = run_->CurrentState();
    suffix = kDash + QStringLiteral("following");
    if (shownState_ == FollowedRun::State::kNameGone) {
      suffix += QStringLiteral("; the log is gone, waiting for a file of that name");
    }
  }
  ShowRunStatus(runPath_, run_->Outcome(), suffix);
}

void Form1::EndFollowing(const QString& reason, bool decodeHeldLine) {
  if (!follower_) return;
  LogFollower* follower = std::exchange(follower_, nullptr);
  follower->Stop(decodeHeldLine);
  // Not deleted at once: this may run inside one of its signals.
  follower->deleteLater();
  ui_.chart->SetMinimumRedrawInterval(0);
  if (!reason.isEmpty()) {
    ShowRunStatus(runPath_, run_->Outcome(),
                  kDash + QStringLiteral("no longer following: ") + reason);
  }
}

void Form1::ListenCommand() {
  ListenPrompt& prompt = platform_.listen ? *platform_.listen : ListenDialogPrompt();
  const std::optional<ListenSettings> chosen =
      prompt.Ask(listenSettings_, *platform_.dialog, dialogFolder_, this);
  if (!chosen) return;
  listenSettings_ = *chosen;
  Listen(chosen->address, chosen->baud, chosen->log);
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
  const QString path = QFileInfo(log).absoluteFilePath();

  // As an open command: another run, a new status line, the channels labelled afresh.
  const std::uint64_t open = BeginOpen(path);
  auto run = std::make_unique<FollowedRun>(session_, *this, sideFiles_);
  auto* listener = new TncListener(*tnc, session_.SelectedPath, *run, this);
  newestFirst_ = true;
  const RunOutcome outcome = listener->Start();
  newestFirst_ = false;
  if (open != opens_ || !listener->State().Active()) {
    listener->Stop();
    listener->deleteLater();
    if (open == opens_) ShowRunStatus(path, outcome);
    return {};
  }
  run_ = std::move(run);
  runPath_ = path;
  listener_ = listener;
  connect(listener_, &TncListener::LookStarting, this, &Form1::LookStarting);
  connect(listener_, &TncListener::Looked, this, &Form1::TakeAppended);
  connect(listener_, &TncListener::Changed, this, &Form1::ListeningChanged);
  ui_.menuStopListening->setEnabled(true);
  ui_.chart->SetMinimumRedrawInterval(kFollowChartMs);
  ShowLiveStatus();
  return {};
}

void Form1::ListeningChanged() {
  if (!listener_) return;
  const Listening& listening = listener_->State();
  if (listening.CurrentState() == Listening::State::kEnded) {
    EndListening(FromLocalBytes(listening.Reason()));
  } else {
    ShowLiveStatus();
  }
}

void Form1::StopListeningCommand() { EndListening(QStringLiteral("")); }

void Form1::EndListening(const std::optional<QString>& reason) {
  if (!listener_) return;
  TncListener* listener = std::exchange(listener_, nullptr);
  listener->Stop();
  listener->deleteLater();
  ui_.menuStopListening->setEnabled(false);
  ui_.chart->SetMinimumRedrawInterval(0);
  if (!reason) return;
  ShowRunStatus(runPath_, run_->Outcome(),
                kDash + QStringLiteral("no longer listening") +
                    (reason->isEmpty() ? QString() : QStringLiteral(": ") + *reason));
}

}  // namespace vesk::ui
