/*
 * Runs a blocking resolver on a detached thread and passes its one answer back through a shared
 * Pending block and an eventfd. Start makes the block and the thread, the thread stores the answer
 * under the mutex and then writes the event, and Take reads the event and moves the answer out.
 * Abandoning only clears a flag on the caller's side, so the thread still finishes into memory it
 * co-owns.
 */
#include "live/name_lookup.h"

#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "core/system_error.h"

namespace vesk {

// What the lookup's thread and the link share; the last of them to let go frees it.
struct NameLookup::Pending {
  std::string host;
  int port = 0;
  UniqueFd event;  // an eventfd, written once the answer is in
  std::mutex mutex;
  bool done = false;
  Answer answer;
};

NameLookup::NameLookup(Resolver resolver) : resolver_(std::move(resolver)) {}

NameLookup::~NameLookup() { Abandon(); }

int NameLookup::Fd() const { return wanted_ && pending_ ? pending_->event.Get() : -1; }

bool NameLookup::Start(const std::string& host, int port, std::string& error) {
  if (pending_ && pending_->host == host && pending_->port == port) {
    const std::lock_guard lock(pending_->mutex);
    // A finished answer that was abandoned is not reused: the name is looked up afresh.
    if (!pending_->done) {
      wanted_ = true;
      return true;
    }
  }
  auto pending = std::make_shared<Pending>();
  pending->host = host;
  pending->port = port;
  pending->event = UniqueFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC));
  if (!pending->event.Valid()) {
    error = ErrnoText(errno);
    return false;
  }
  // The thread takes no signals: a stop request must reach the thread that waits for it.
  sigset_t all;
  sigset_t old;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  try {
    std::thread([pending, resolve = resolver_] {
      Answer answer;
      answer.addresses = resolve(pending->host, pending->port, answer.error);
      {
        const std::lock_guard lock(pending->mutex);
        pending->answer = std::move(answer);
        pending->done = true;
      }
      // Written after `done` is set, so that a loop woken by the event finds the answer there.
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t n = ::write(pending->event.Get(), &one, sizeof one);
    }).detach();
  } catch (const std::system_error& e) {
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    error = ErrnoText(e.code().value());
    return false;
  }
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  // Stored only after the thread has started, so a failure leaves the earlier lookup in place. A
  // replaced lookup's thread keeps its own block alive through the pointer it captured.
  pending_ = std::move(pending);
  wanted_ = true;
  return true;
}

std::optional<NameLookup::Answer> NameLookup::Take() {
  if (!wanted_ || !pending_) return std::nullopt;
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t n = ::read(pending_->event.Get(), &count, sizeof count);
  Answer answer;
  {
    const std::lock_guard lock(pending_->mutex);
    if (!pending_->done) return std::nullopt;
    answer = std::move(pending_->answer);
  }
  pending_.reset();
  wanted_ = false;
  return answer;
}

}  // namespace vesk
