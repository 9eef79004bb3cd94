#pragma once

#include <sys/socket.h>

#include <optional>
#include <string>
#include <string_view>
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

// The TCP addresses of `host` and `port`, in the resolver's order. This may block for as long
// as the resolver takes (a name it must ask about), so the link runs it through a NameLookup.
// Nothing, with `error` set to the resolver's reason, when the name is not known.
[[nodiscard]] std::optional<std::vector<SocketAddress>> ResolveTcp(const std::string& host,
                                                                   int port, std::string& error);

// The TCP address of `host` and `port` when `host` is a numeric address ("127.0.0.1", "::1"),
// which needs no resolver and so never blocks; nothing for a name.
[[nodiscard]] std::optional<std::vector<SocketAddress>> NumericTcp(const std::string& host,
                                                                   int port);

// TCP keep-alive: a peer that vanishes without closing the connection (a TNC may be silent for
// hours, so silence is no sign) is dropped after `idleSeconds` without traffic and `count`
// probes `intervalSeconds` apart that are not answered, about 90 s.
struct KeepAlive {
  int idleSeconds = 60;
  int intervalSeconds = 10;
  int count = 3;
};

// A non-blocking socket with `keepAlive` connecting to `address`. `connected` tells whether the
// connection was made at once; otherwise it is in progress and the socket becomes writable when
// it ends (see ConnectError). An invalid descriptor with `error` set when the connect failed at
// once.
[[nodiscard]] UniqueFd StartConnect(const SocketAddress& address, const KeepAlive& keepAlive,
                                    bool& connected, std::string& error);

// Once a connecting socket is writable: 0 when it is connected, else the errno why not.
[[nodiscard]] int ConnectError(int fd);

// Why a path that names something else is not taken as a TNC's serial device.
inline constexpr std::string_view kNotASerialDevice = "not a serial device";

// Whether `path` names something that is not a serial device: a serial device is a character
// device on which tcgetattr succeeds, other than the pseudo-terminal multiplexer (/dev/ptmx,
// where each open makes a new terminal; the terminals it makes are taken). A path that names
// nothing, or that cannot be opened now, is not refused: a USB adapter may be plugged in later.
[[nodiscard]] bool NotASerialDevice(const std::string& path);

// Opens the serial device at `path` non-blocking and read-only, in raw mode: 8 data bits, no
// parity, 1 stop bit, no flow control, `baud` both ways (one of TncAddress::kBauds). An invalid
// descriptor with `error` set when it cannot be opened or set up: the system's reason, or
// kNotASerialDevice.
[[nodiscard]] UniqueFd OpenSerial(const std::string& path, int baud, std::string& error);

}  // namespace vesk
