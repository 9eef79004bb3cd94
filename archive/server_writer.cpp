#include "archive/server_writer.h"

#include <algorithm>
#include <vector>

namespace vesk {

ServerWriter::ServerWriter(Connect connect, std::chrono::milliseconds retry,
                           std::size_t mostWaiting, std::size_t batchFrames)
    : connect_(std::move(connect)),
      retry_(retry),
      mostWaiting_(mostWaiting),
      batchFrames_(batchFrames),
      worker_([this] { Work(); }) {}

ServerWriter::~ServerWriter() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void ServerWriter::StartRun() {
  numbering_.Reset();
  const std::lock_guard lock(mutex_);
  status_.counts = {};
  status_.notKept = 0;
}

void ServerWriter::Add(ArchiveRow row) {
  Arrival arrival = numbering_.Number(std::move(row));
  std::unique_lock lock(mutex_);
  // While the server takes them the run waits for room, as it waits for a file's store; while
  // it is away the newest frames are not kept. Room is made by storing what waits, so all of
  // it goes to the worker at once (also when the bound is below a batch).
  if (waiting_.size() >= mostWaiting_ && !status_.away) {
    committed_ = waiting_.size();
    wake_.notify_all();
    settled_.wait(lock, [&] { return waiting_.size() < mostWaiting_ || status_.away; });
  }
  if (waiting_.size() >= mostWaiting_) {
    ++status_.notKept;
    return;
  }
  waiting_.push_back(std::move(arrival));
  // A full batch goes at once, as a log's run fills it.
  if (waiting_.size() - committed_ >= batchFrames_) {
    committed_ = waiting_.size();
    lock.unlock();
    wake_.notify_all();
  }
}

void ServerWriter::Commit() {
  {
    const std::lock_guard lock(mutex_);
    committed_ = waiting_.size();
  }
  wake_.notify_all();
}

bool ServerWriter::Drain() {
  Commit();
  std::unique_lock lock(mutex_);
  const std::uint64_t failures = failures_;
  settled_.wait(lock, [&] { return (waiting_.empty() && !refresh_) || failures_ > failures; });
  return waiting_.empty();
}

ServerWriter::Status ServerWriter::Current() const {
  const std::lock_guard lock(mutex_);
  Status status = status_;
  status.waiting = waiting_.size();
  return status;
}

void ServerWriter::OnSettled(std::function<void()> settled) {
  const std::lock_guard lock(mutex_);
  onSettled_ = std::move(settled);
}

bool ServerWriter::Step(ArchiveStore& store, std::string& error) {
  std::vector<Arrival> batch;
  {
    const std::lock_guard lock(mutex_);
    const std::size_t take = std::min(committed_, batchFrames_);
    batch.assign(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(take));
  }
  if (batch.empty()) {
    if (!RefreshPasses(store, error)) return false;
    const std::lock_guard lock(mutex_);
    refresh_ = false;
    return true;
  }
  // Stored in order; a batch that failed is tried again whole, and the archive's key skips
  // what an uncertain commit kept already.
  StoreCounts counts;
  if (!store.Store(batch, counts, error)) return false;
  const std::lock_guard lock(mutex_);
  waiting_.erase(waiting_.begin(), waiting_.begin() + static_cast<std::ptrdiff_t>(batch.size()));
  committed_ -= batch.size();
  status_.counts.stored += counts.stored;
  status_.counts.alreadyKept += counts.alreadyKept;
  refresh_ = true;
  return true;
}

void ServerWriter::Work() {
  std::unique_ptr<ArchiveStore> store;
  auto nextTry = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex_);
  while (!stop_) {
    const bool work = committed_ > 0 || refresh_;
    if (!work) {
      wake_.wait(lock);
      continue;
    }
    if (status_.away && std::chrono::steady_clock::now() < nextTry) {
      wake_.wait_until(lock, nextTry);
      continue;
    }
    lock.unlock();
    std::string error;
    if (!store) {
      store = connect_(error);
      if (store) {
        lock.lock();
        ++status_.connections;
        lock.unlock();
      }
    }
    const bool ok = store && Step(*store, error);
    lock.lock();
    if (ok) {
      status_.away = false;
      status_.reason.clear();
    } else {
      // Connected afresh on the next attempt: the failure may have been the connection's.
      store.reset();
      status_.away = true;
      status_.reason = error.empty() ? "cannot store frames" : error;
      ++failures_;
      nextTry = std::chrono::steady_clock::now() + retry_;
    }
    settled_.notify_all();
    if (onSettled_) {
      const std::function<void()> settled = onSettled_;
      lock.unlock();
      settled();
      lock.lock();
    }
  }
  lock.unlock();
  store.reset();
}

}  // namespace vesk
