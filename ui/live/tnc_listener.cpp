/*
 * Joins the Qt event loop to a packet link that is stepped by descriptor events and by the clock.
 * Notifiers and a one-shot timer call into the link, and after each step Rearm asks it anew which
 * events and which wait it wants. Skipping Rearm after a step would leave the old descriptor
 * watched or the next timer unset.
 */
#include "ui/live/tnc_listener.h"

#include <poll.h>

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <utility>

#include "live/link_status.h"
#include "ui/look/text_codec.h"

namespace vesk::ui {

// relay_ is declared before listening_, so it exists when listening_ is given a reference to it.
TncListener::TncListener(std::unique_ptr<PacketLink> link, std::string logPath, FollowedRun& run,
                         QObject* parent)
    : LiveSource(parent),
      listening_(std::move(link), std::move(logPath), run, relay_),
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
  // Kept only while listening is active, so a second Stop does not replace the reason.
  if (listening_.Active()) stopReason_ = reason;
  listening_.Stop();
  Rearm();
}

void TncListener::Look() {
  PacketLink& link = listening_.Link();
  const int fd = link.Fd();
  const short events = fd >= 0 ? link.Events() : 0;
  if (events == 0) return;
  // A zero timeout: this asks what is ready now and never waits.
  pollfd ready{fd, events, 0};
  if (::poll(&ready, 1, 0) > 0) Ready(ready.revents);
}

QString TncListener::StatusSuffix() const {
  if (listening_.Active()) return FromLocalBytes(ListeningStatusText(listening_));
  if (listening_.CurrentState() == Listening::State::kEnded) {
    return FromLocalBytes(NoLongerListeningText(listening_.Reason()));
  }
  return FromLocalBytes(NoLongerListeningText(ToLocalBytes(stopReason_)));
}

void TncListener::Rearm() {
  PacketLink& link = listening_.Link();
  const int fd = link.Fd();
  const short events = fd >= 0 ? link.Events() : 0;
  // A connect in progress ends when the socket becomes writable, a lookup's descriptor and an
  // open link are read, and bytes waiting to go out wait for the socket to take them.
  Rewatch(read_, fd, (events & POLLIN) != 0, false);
  Rewatch(write_, fd, (events & POLLOUT) != 0, true);
  if (const std::optional<std::int64_t> wait = link.MsUntilTimer(LinkClockMs())) {
    // An overdue wait becomes 0 and fires at once; one beyond INT_MAX fires early, and Rearm then
    // asks again.
    timer_->start(static_cast<int>(std::clamp<std::int64_t>(*wait, 0, INT_MAX)));
  } else {
    timer_->stop();
  }
}

// An unwanted direction counts as descriptor -1, so one comparison covers both no change and
// nothing to watch.
void TncListener::Rewatch(Watch& watch, int fd, bool wanted, bool write) {
  if (!wanted) fd = -1;
  if (fd == watch.fd) return;
  if (watch.notifier) {
    // Not deleted at once: this may run inside its own signal.
    watch.notifier->setEnabled(false);
    watch.notifier->deleteLater();
    watch.notifier = nullptr;
  }
  watch.fd = fd;
  if (fd < 0) return;
  watch.notifier =
      new QSocketNotifier(fd, write ? QSocketNotifier::Write : QSocketNotifier::Read, this);
  connect(watch.notifier, &QSocketNotifier::activated, this,
          [this, write] { Ready(write ? POLLOUT : POLLIN); });
}

void TncListener::Ready(short revents) {
  listening_.Link().OnEvents(revents, LinkClockMs());
  Rearm();
}

}  // namespace vesk::ui
