#pragma once

#include <QObject>
#include <QString>

#include "core/followed_run.h"

namespace vesk::ui {

// A source of lines that the window decodes as they come, after the run over what was there
// already: a followed log, or a TNC listened to into a LOG. The window keeps one and knows no
// more of it than this.
class LiveSource : public QObject {
  Q_OBJECT

 public:
  // The window's command that ends the source by the user's wish.
  enum class EndCommand { kFollowLogOff, kStopListening };

  using QObject::QObject;

  // Starts the source; the outcome of its run so far (a source that first decodes what is
  // there already returns that run's).
  virtual RunOutcome Start() = 0;
  // Ends it by the user's wish (`reason`, for the status line; may be empty); with
  // `decodeHeldLine` a held last line is decoded and handed over as a look's lines. Nothing
  // happens once it has ended.
  virtual void Stop(const QString& reason, bool decodeHeldLine) = 0;
  // Takes what has come now, as the source's next notification would.
  virtual void Look() = 0;

  // Whether it still runs.
  [[nodiscard]] virtual bool Active() const = 0;
  [[nodiscard]] virtual EndCommand EndedBy() const = 0;
  // How it stands, for the status line after the log's path: "following", "listening to
  // ADDRESS", ...; once ended, why ("no longer following: REASON").
  [[nodiscard]] virtual QString StatusSuffix() const = 0;

 signals:
  // Before the run reads: the lines it finds reach the window's run observer after this.
  void LookStarting();
  // After the run has read; `appended` says what it found.
  void Looked(const vesk::FollowedRun::Appended& appended);
  // How the source stands has changed (its status suffix), or it has ended by itself.
  void StatusChanged();
};

}  // namespace vesk::ui
