/*
 * Turns a file change, a timer tick or a direct call into one look at the followed run. A look
 * goes out as LookStarting, the read, then Looked; StatusChanged follows only when the run's state
 * differs from the one last told. Whichever way following ends, Quit silences the watcher and the
 * timer.
 */
#include "ui/live/log_follower.h"

#include <QFileSystemWatcher>
#include <QTimer>

#include "ui/look/text_codec.h"

namespace vesk::ui {

LogFollower::LogFollower(FollowedRun& run, QObject* parent)
    : LiveSource(parent),
      run_(run),
      watcher_(new QFileSystemWatcher(this)),
      poll_(new QTimer(this)) {}

RunOutcome LogFollower::Start() {
  state_ = run_.CurrentState();
  watcher_->addPath(FromLocalBytes(run_.Path()));
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, &LogFollower::Look);
  poll_->setInterval(run_.WaitMs());
  connect(poll_, &QTimer::timeout, this, &LogFollower::Look);
  poll_->start();
  return run_.Outcome();
}

void LogFollower::Look() {
  // A slot of LookStarting may let events run and so come back here; the flag turns that second
  // look away.
  if (!run_.Following() || looking_) return;
  looking_ = true;
  emit LookStarting();
  const FollowedRun::Appended appended = run_.Look();
  looking_ = false;
  if (!run_.Following()) {
    Quit();
    // Set before the signals go out, since their receivers may ask for StatusSuffix().
    endReason_ = FromLocalBytes(run_.EndReason());
  }
  const bool changed = run_.CurrentState() != state_;
  state_ = run_.CurrentState();
  emit Looked(appended);
  if (changed) emit StatusChanged();
}

void LogFollower::Stop(const QString& reason, bool decodeHeldLine) {
  if (!run_.Following()) return;
  Quit();
  endReason_ = reason;
  if (!decodeHeldLine) {
    run_.Stop(false);
    return;
  }
  emit LookStarting();
  const FollowedRun::Appended appended = run_.Stop(true);
  emit Looked(appended);
}

QString LogFollower::StatusSuffix() const {
  if (!run_.Following()) return QStringLiteral("no longer following: ") + endReason_;
  if (run_.CurrentState() == FollowedRun::State::kNameGone) {
    return QStringLiteral("following; the log is gone, waiting for a file of that name");
  }
  return QStringLiteral("following");
}

void LogFollower::Quit() {
  watcher_->removePaths(watcher_->files());
  poll_->stop();
}

}  // namespace vesk::ui
