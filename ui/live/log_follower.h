#pragma once

#include <QObject>

#include "core/decode_run.h"
#include "core/followed_run.h"

class QFileSystemWatcher;
class QTimer;

namespace vesk::ui {

// Drives a followed run in the window: a look at the log when the system reports a change, and
// at the latest after the run's longest wait, since notifications can be missed. A source that
// has just appended to the log calls Look itself. No look runs inside another.
class LogFollower : public QObject {
  Q_OBJECT

 public:
  // Follows `run`, which follows its log and outlives the follower.
  explicit LogFollower(FollowedRun& run, QObject* parent = nullptr);

  // One look at the log now.
  void Look();
  // Ends following by the user's wish; with `decodeHeldLine` a held last line is decoded and
  // handed over as a look's lines.
  void Stop(bool decodeHeldLine);

  [[nodiscard]] FollowedRun& Run() const { return run_; }

 signals:
  // Before the run reads: the lines it finds reach the window's run observer after this.
  void LookStarting();
  // After the run has read; `appended` says what it found. The run's state tells how following
  // stands now.
  void Looked(const vesk::DecodeRun::Appended& appended);

 private:
  void Quit();

  FollowedRun& run_;
  QFileSystemWatcher* watcher_;
  QTimer* poll_;
  bool looking_ = false;
};

}  // namespace vesk::ui
