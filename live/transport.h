#pragma once

#include <sys/socket.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vesk {

// Owns a file descriptor and closes it.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  ~UniqueFd() { Reset(); }
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  [[nodiscard]] int Get() const { return fd_; }
  [[nodiscard]] bool Valid() const { return fd_ >= 0; }
  void Reset();

 private:
  int fd_ = -1;
};

// One address a name resolved to.
struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;
};

// The TCP addresses of `host` and `port`, in the resolver's order. This is the one step that
// may block (for a name the resolver must ask about; "localhost" and numeric addresses answer at
// once). Nothing, with `error` set to the resolver's reason, when the name is not known.
[[nodiscard]] std::optional<std::vector<SocketAddress>> ResolveTcp(const std::string& host,
                                                                   int port, std::string& error);

// A non-blocking socket connecting to `address`. `connected` tells whether the connection was
// made at once; otherwise it is in progress and the socket becomes writable when it ends (see
// ConnectError). An invalid descriptor with `error` set when the connect failed at once.
[[nodiscard]] UniqueFd StartConnect(const SocketAddress& address, bool& connected,
                                    std::string& error);

// Once a connecting socket is writable: 0 when it is connected, else the errno why not.
[[nodiscard]] int ConnectError(int fd);

// Opens the serial device at `path` non-blocking, in raw mode: 8 data bits, no parity, 1 stop
// bit, no flow control, `baud` both ways (one of TncAddress::kBauds). An invalid descriptor
// with `error` set to the system's reason when it cannot be opened or set up.
[[nodiscard]] UniqueFd OpenSerial(const std::string& path, int baud, std::string& error);

}  // namespace vesk
