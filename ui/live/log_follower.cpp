#include "ui/live/log_follower.h"

#include <QFileSystemWatcher>
#include <QString>
#include <QTimer>

#include "ui/look/text_codec.h"

namespace vesk::ui {

LogFollower::LogFollower(FollowedRun& run, QObject* parent)
    : QObject(parent), run_(run), watcher_(new QFileSystemWatcher(this)), poll_(new QTimer(this)) {
  watcher_->addPath(FromLocalBytes(run_.Path()));
  connect(watcher_, &QFileSystemWatcher::fileChanged, this, &LogFollower::Look);
  poll_->setInterval(run_.WaitMs());
  connect(poll_, &QTimer::timeout, this, &LogFollower::Look);
  poll_->start();
}

void LogFollower::Look() {
  if (!run_.Following() || looking_) return;
  looking_ = true;
  emit LookStarting();
  const DecodeRun::Appended appended = run_.Look();
  looking_ = false;
  if (!run_.Following()) Quit();
  emit Looked(appended);
}

void LogFollower::Stop(bool decodeHeldLine) {
  if (!run_.Following()) return;
  Quit();
  if (!decodeHeldLine) {
    run_.Stop(false);
    return;
  }
  emit LookStarting();
  const DecodeRun::Appended appended = run_.Stop(true);
  emit Looked(appended);
}

void LogFollower::Quit() {
  watcher_->removePaths(watcher_->files());
  poll_->stop();
}

}  // namespace vesk::ui
