#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "archive/archive.h"

namespace vesk {

// The most frames kept in memory while the archive's server is away; past that the newest are
// not kept.
inline constexpr std::size_t kMostWaitingFrames = 100000;

// Writes the rows of runs into an archive on a server, from a worker thread that owns the
// connection: connecting blocks on the host name's lookup and a server may go away, so the
// run never waits for it. The frames not yet stored wait in memory, in order, and are written
// when the server is back; the connection is made again after each failure, every `retry`.
// While the server takes them, a run that brings frames faster than it stores them waits for
// room; while it is away, frames past `mostWaiting` are not kept.
class ServerWriter : public ArchiveRowSink {
 public:
  // Makes a connection, on the worker thread; nullptr with the reason when it cannot.
  using Connect = std::function<std::unique_ptr<ArchiveStore>(std::string& error)>;

  explicit ServerWriter(Connect connect,
                        std::chrono::milliseconds retry = std::chrono::milliseconds(1000),
                        std::size_t mostWaiting = kMostWaitingFrames,
                        std::size_t batchFrames = kArchiveBatchFrames);
  // Stops the worker; frames still waiting are abandoned.
  ~ServerWriter() override;
  ServerWriter(const ServerWriter&) = delete;
  ServerWriter& operator=(const ServerWriter&) = delete;

  void StartRun() override;
  void Add(ArchiveRow row) override;
  // Hands the frames taken so far to the worker, which stores them as soon as it can.
  void Commit() override;

  // Waits until every frame taken is stored and the passes are made again, or until an
  // attempt to store, begun after this call, failed. True when nothing waits.
  bool Drain();

  struct Status {
    StoreCounts counts;             // of the run, as stored
    std::size_t waiting = 0;        // frames taken and not stored yet
    std::uint64_t notKept = 0;      // frames of the run left out: too many were waiting
    bool away = false;              // the last attempt failed
    std::string reason;             // why, when away
    std::uint64_t connections = 0;  // connections made so far
  };
  [[nodiscard]] Status Current() const;

  // Called from the worker thread after each attempt to store or to make the passes, whether
  // it failed or not, so that whoever shows the status can read Current() again.
  void OnSettled(std::function<void()> settled);

 private:
  void Work();
  // Stores the front of the queue, or makes the passes again when nothing waits; false when
  // the store failed.
  bool Step(ArchiveStore& store, std::string& error);

  Connect connect_;
  std::chrono::milliseconds retry_;
  std::size_t mostWaiting_;
  std::size_t batchFrames_;
  ArrivalNumbering numbering_;  // the run's thread only

  mutable std::mutex mutex_;
  std::condition_variable wake_;     // the worker waits on it
  std::condition_variable settled_;  // Drain waits on it
  std::deque<Arrival> waiting_;
  std::size_t committed_ = 0;  // how many of the front of waiting_ the run committed
  bool refresh_ = false;       // stored since the passes were last made
  bool stop_ = false;
  std::uint64_t failures_ = 0;
  Status status_;
  std::function<void()> onSettled_;
  std::thread worker_;
};

}  // namespace vesk
