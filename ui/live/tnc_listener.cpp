#include "ui/live/tnc_listener.h"

#include <poll.h>

#include <QSocketNotifier>
#include <QTimer>

#include <utility>

#include "ui/look/text_codec.h"

namespace vesk::ui {

TncListener::TncListener(TncAddress address, std::string logPath, FollowedRun& run, QObject* parent)
    : LiveSource(parent),
      listening_(std::move(address), std::move(logPath), run, relay_),
      timer_(new QTimer(this)) {
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, [this] {
    listening_.Link().OnTimer(LinkClockMs());
    Rearm();
  });
}

RunOutcome TncListener::Start() {
  RunOutcome outcome = listening_.Start(LinkClockMs());
  Rearm();
  return outcome;
}

void TncListener::Stop(const QString& reason, bool /*decodeHeldLine*/) {
  if (listening_.Active()) stopReason_ = reason;
  listening_.Stop();
  Rearm();
}

void TncListener::Look() {
  if (watchedFd_ < 0 || watchedEvents_ == 0) return;
  pollfd ready{watchedFd_, watchedEvents_, 0};
  if (::poll(&ready, 1, 0) > 0) Ready(ready.revents);
}

QString TncListener::StatusSuffix() const {
  if (!listening_.Active()) {
    const QString why = listening_.CurrentState() == Listening::State::kEnded
                            ? FromLocalBytes(listening_.Reason())
                            : stopReason_;
    return QStringLiteral("no longer listening") +
           (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
  }
  const QString address = FromLocalBytes(listening_.Address().text);
  QString suffix;
  if (listening_.CurrentState() == Listening::State::kDown) {
    suffix = address + QStringLiteral(": ") + FromLocalBytes(listening_.Reason()) +
             QStringLiteral("; trying again in %1 s").arg(listening_.WaitSeconds());
  } else {
    suffix = QStringLiteral("listening to ") + address;
  }
  if (const std::uint64_t dropped = listening_.NotUnderstood()) {
    suffix += QStringLiteral(" (%1 frame%2 not understood)")
                  .arg(dropped)
                  .arg(dropped == 1 ? QString() : QStringLiteral("s"));
  }
  return suffix;
}

void TncListener::Rearm() {
  KissLink& link = listening_.Link();
  const int fd = link.Fd();
  const short events = link.Events();
  if (fd != watchedFd_ || events != watchedEvents_) {
    if (notifier_) {
      // Not deleted at once: this may run inside its own signal.
      notifier_->setEnabled(false);
      notifier_->deleteLater();
      notifier_ = nullptr;
    }
    watchedFd_ = fd;
    watchedEvents_ = events;
    if (fd >= 0 && events != 0) {
      // A connect in progress ends when the socket becomes writable; an open link is read.
      const auto type = (events & POLLOUT) ? QSocketNotifier::Write : QSocketNotifier::Read;
      notifier_ = new QSocketNotifier(fd, type, this);
      connect(notifier_, &QSocketNotifier::activated, this,
              [this, type] { Ready(type == QSocketNotifier::Write ? POLLOUT : POLLIN); });
    }
  }
  if (const std::optional<std::int64_t> wait = link.MsUntilTimer(LinkClockMs())) {
    timer_->start(static_cast<int>(std::max<std::int64_t>(0, *wait)));
  } else {
    timer_->stop();
  }
}

void TncListener::Ready(short revents) {
  listening_.Link().OnEvents(revents, LinkClockMs());
  Rearm();
}

}  // namespace vesk::ui
