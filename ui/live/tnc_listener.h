#pragma once

#include <QString>

#include <string>
#include <string_view>

#include "core/decode_run.h"
#include "core/followed_run.h"
#include "live/listening.h"
#include "ui/live/live_source.h"

class QSocketNotifier;
class QTimer;

namespace vesk::ui {

// Drives listening to a TNC in the window, on its one thread: the link's descriptor through
// socket notifiers, its next try through a timer, and what listening tells as signals. Its
// status tells the link's address and whether it is up; it ends by itself when listening does.
class TncListener : public LiveSource {
  Q_OBJECT

 public:
  // Listens to `address` into the LOG at `logPath`, decoded by `run` (which has not run yet and
  // outlives the listener).
  TncListener(TncAddress address, std::string logPath, FollowedRun& run, QObject* parent = nullptr);

  // Decodes the LOG so far, then connects; see Listening::Start.
  RunOutcome Start() override;
  // Ends listening; the LOG holds whole lines only, so there is no held line to decode.
  void Stop(const QString& reason, bool decodeHeldLine) override;
  // Steps the link for whatever its descriptor is ready for now.
  void Look() override;

  [[nodiscard]] bool Active() const override { return listening_.Active(); }
  [[nodiscard]] EndCommand EndedBy() const override { return EndCommand::kStopListening; }
  [[nodiscard]] QString StatusSuffix() const override;
  [[nodiscard]] const Listening& State() const { return listening_; }

 private:
  // Hands what listening tells on as the signals.
  class Relay : public Listening::Events {
   public:
    explicit Relay(TncListener& listener) : listener_(listener) {}
    void LookStarting() override { emit listener_.LookStarting(); }
    void Looked(const DecodeRun::Appended& appended) override { emit listener_.Looked(appended); }
    // Every try that fails is told: the status line shows the wait chosen for the next.
    void LinkChanged(bool /*repeated*/) override { emit listener_.StatusChanged(); }
    void FrameNotUnderstood(std::string_view /*reason*/) override {
      emit listener_.StatusChanged();
    }
    void Ended() override { emit listener_.StatusChanged(); }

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
  QString stopReason_;  // why the user ended it
};

}  // namespace vesk::ui
