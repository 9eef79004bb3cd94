#pragma once

#include <QString>

#include "core/followed_run.h"
#include "ui/live/live_source.h"

class QFileSystemWatcher;
class QTimer;

namespace vesk::ui {

// Drives a followed run in the window: a look at the log when the system reports a change, and
// at the latest after the run's longest wait, since notifications can be missed. No look runs
// inside another. Its status tells whether the log's name names a file; it ends by itself when
// the run ends following (a truncated or replaced log), with the run's reason.
class LogFollower : public LiveSource {
  Q_OBJECT

 public:
  // Follows `run`, which follows its log and outlives the follower.
  explicit LogFollower(FollowedRun& run, QObject* parent = nullptr);

  // Starts watching the log; the run's outcome.
  RunOutcome Start() override;
  // One look at the log now.
  void Look() override;
  void Stop(const QString& reason, bool decodeHeldLine) override;

  [[nodiscard]] bool Active() const override { return run_.Following(); }
  [[nodiscard]] EndCommand EndedBy() const override { return EndCommand::kFollowLogOff; }
  [[nodiscard]] QString StatusSuffix() const override;

 private:
  void Quit();

  FollowedRun& run_;
  QFileSystemWatcher* watcher_;
  QTimer* poll_;
  bool looking_ = false;
  // The run's state as last told, and why following ended.
  FollowedRun::State state_ = FollowedRun::State::kNotFollowing;
  QString endReason_;
};

}  // namespace vesk::ui
