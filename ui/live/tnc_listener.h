#pragma once

#include <QObject>

#include <string>
#include <string_view>

#include "core/decode_run.h"
#include "core/followed_run.h"
#include "live/listening.h"

class QSocketNotifier;
class QTimer;

namespace vesk::ui {

// Drives listening to a TNC in the window, on its one thread: the link's descriptor through
// socket notifiers, its next try through a timer, and what listening tells as signals.
class TncListener : public QObject {
  Q_OBJECT

 public:
  // Listens to `address` into the LOG at `logPath`, decoded by `run` (which has not run yet and
  // outlives the listener).
  TncListener(TncAddress address, std::string logPath, FollowedRun& run, QObject* parent = nullptr);

  // Decodes the LOG so far, then connects; see Listening::Start.
  RunOutcome Start();
  // Ends listening by the user's wish.
  void Stop();

  [[nodiscard]] const Listening& State() const { return listening_; }

 signals:
  // As LogFollower's: the run reads the line just written, and has read it.
  void LookStarting();
  void Looked(const vesk::DecodeRun::Appended& appended);
  // The link came up or went down (or failed again), a frame was not understood, or listening
  // ended by itself.
  void Changed();

 private:
  // Hands what listening tells on as the signals.
  class Relay : public Listening::Events {
   public:
    explicit Relay(TncListener& listener) : listener_(listener) {}
    void LookStarting() override { emit listener_.LookStarting(); }
    void Looked(const DecodeRun::Appended& appended) override { emit listener_.Looked(appended); }
    // Every try that fails is told: the status line shows the wait chosen for the next.
    void LinkChanged(bool /*repeated*/) override { emit listener_.Changed(); }
    void FrameNotUnderstood(std::string_view /*reason*/) override { emit listener_.Changed(); }
    void Ended() override { emit listener_.Changed(); }

   private:
    TncListener& listener_;
  };

  // Watches the descriptor for what the link wants now and sets the timer for its next try.
  void Rearm();
  void Ready(short revents);

  Relay relay_{*this};
  Listening listening_;
  QSocketNotifier* notifier_ = nullptr;
  int watchedFd_ = -1;
  short watchedEvents_ = 0;
  QTimer* timer_;
};

}  // namespace vesk::ui
