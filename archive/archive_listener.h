#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace vesk {

// A connection that listens for a shared archive's announcements: each writer announces every
// stored transaction on the channel kArchiveChannel, so that a reader (the Archive window)
// refreshes as other stations' frames come in. Opening blocks on the host name's lookup and
// the connection, so it belongs off a window's thread; reading never blocks.
class ArchiveListener {
 public:
  // Connects to `uri` (which PostgresUriProblem accepts) and listens; nullptr with the reason
  // in `error` when it cannot, or when PostgreSQL support cannot be loaded.
  [[nodiscard]] static std::unique_ptr<ArchiveListener> Open(const std::string& uri,
                                                             std::string& error);
  virtual ~ArchiveListener() = default;

  // The connection's descriptor, to watch for reading. A listener opened again after a lost
  // connection has a descriptor of its own, to be watched afresh.
  [[nodiscard]] virtual int Fd() const = 0;
  // Reads what the server sent, without waiting: `announced` is the number of stored
  // transactions announced since the last call (0 for none). False with the reason in `error`
  // when the connection is lost; the listener is then to be opened again.
  virtual bool Take(std::size_t& announced, std::string& error) = 0;

 protected:
  ArchiveListener() = default;
  ArchiveListener(const ArchiveListener&) = delete;
  ArchiveListener& operator=(const ArchiveListener&) = delete;
};

}  // namespace vesk
