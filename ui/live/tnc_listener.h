#pragma once

#include <QString>

#include <memory>
#include <string>
#include <string_view>

#include "core/followed_run.h"
#include "live/listening.h"
#include "ui/live/live_source.h"

class QSocketNotifier;
class QTimer;

namespace vesk::ui {

// Drives listening in the window, on its one thread: the link's descriptor through socket
// notifiers, its timer through a timer, and what listening tells as signals. Its status tells
// the link's address and whether it is up; it ends by itself when listening does.
class TncListener : public LiveSource {
  Q_OBJECT

 public:
  // Listens to `link` (not started) into the LOG at `logPath`, decoded by `run` (which has not
  // run yet and outlives the listener).
  TncListener(std::unique_ptr<PacketLink> link, std::string logPath, FollowedRun& run,
              QObject* parent = nullptr);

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
    void Looked(const FollowedRun::Appended& appended) override { emit listener_.Looked(appended); }
    // Every try that fails is told: the status line shows the wait chosen for the next.
    void LinkChanged(bool /*repeated*/) override { emit listener_.StatusChanged(); }
    void FrameNotUnderstood(std::string_view /*reason*/) override {
      emit listener_.StatusChanged();
    }
    void Ended() override { emit listener_.StatusChanged(); }
    void NewLog() override { emit listener_.StatusChanged(); }

   private:
    TncListener& listener_;
  };

  // A notifier on one descriptor for reading or for writing.
  struct Watch {
    QSocketNotifier* notifier = nullptr;
    int fd = -1;
  };
  // Watches the descriptor for what the link wants now and sets the timer for its next step.
  void Rearm();
  void Rewatch(Watch& watch, int fd, bool wanted, bool write);
  void Ready(short revents);

  Relay relay_{*this};
  Listening listening_;
  Watch read_;
  Watch write_;
  QTimer* timer_;
  QString stopReason_;  // why the user ended it
};

}  // namespace vesk::ui
