/*
 * Provides the non-blocking descriptors through which a TNC is read, over TCP or a serial line.
 * For TCP, a host becomes a list of socket addresses, a connect is started to one of them, and if
 * it is still in progress ConnectError gives its outcome once the socket is writable. For serial,
 * judging a path and opening it share one check, and only opening goes on to change the line
 * settings. Failed opens and connects return an invalid UniqueFd with the reason in `error`.
 */
#include "live/transport.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/system_error.h"

namespace vesk {
namespace {

// The termios speeds are codes that need not equal the rate, so the number cannot be passed on as
// it is. 9600 has no case and comes from the default, as does any rate not listed: a rate added to
// kBauds needs a case here.
speed_t Speed(int baud) {
  switch (baud) {
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    default:
      return B9600;
  }
}

// Opens `path` for reading when it may be a serial device, with `refused` set when it cannot be
// one. Nothing is opened that is not a character device: opening a FIFO or a tape has effects.
UniqueFd OpenTerminal(const std::string& path, bool& refused, std::string& error) {
  refused = false;
  struct stat status {};
  // stat follows symbolic links, so a link is judged by the device it leads to. A failure here
  // leaves `refused` false, since the device may appear later.
  if (::stat(path.c_str(), &status) != 0) {
    error = ErrnoText(errno);
    return UniqueFd();
  }
  // The multiplexer's device number: it is /dev/ptmx under any name.
  if (!S_ISCHR(status.st_mode) || status.st_rdev == makedev(5, 2)) {
    refused = true;
    error = std::string(kNotASerialDevice);
    return UniqueFd();
  }
  // O_NOCTTY keeps the device from becoming the process's controlling terminal, and O_NONBLOCK
  // keeps the open from waiting for a carrier signal.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) {
    error = ErrnoText(errno);
    return fd;
  }
  termios settings{};
  // Tells terminals from other character devices: /dev/null passes the check above and fails here.
  if (::tcgetattr(fd.Get(), &settings) != 0) {
    refused = true;
    error = std::string(kNotASerialDevice);
    return UniqueFd();
  }
  return fd;
}

std::optional<std::vector<SocketAddress>> Resolve(const std::string& host, int port, int flags,
                                                  std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | flags;
  addrinfo* found = nullptr;
  const int result = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (result != 0) {
    error = result == EAI_SYSTEM ? ErrnoText(errno) : ::gai_strerror(result);
    return std::nullopt;
  }
  std::vector<SocketAddress> addresses;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    // An address larger than the storage would overrun the copy below. If none is left, the name
    // counts as unknown.
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    SocketAddress address;
    std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
    address.length = a->ai_addrlen;
    addresses.push_back(address);
  }
  ::freeaddrinfo(found);
  if (addresses.empty()) {
    error = ::gai_strerror(EAI_NONAME);
    return std::nullopt;
  }
  return addresses;
}

bool SetOption(int fd, int level, int name, int value) {
  return ::setsockopt(fd, level, name, &value, sizeof value) == 0;
}

}  // namespace

void UniqueFd::Reset() {
  if (fd_ >= 0) ::close(fd_);
  // Makes a second Reset, or the destructor after it, do nothing; the system may have given the
  // old number to another file by then.
  fd_ = -1;
}

std::optional<std::vector<SocketAddress>> ResolveTcp(const std::string& host, int port,
                                                     std::string& error) {
  return Resolve(host, port, 0, error);
}

std::optional<std::vector<SocketAddress>> NumericTcp(const std::string& host, int port) {
  std::string error;
  return Resolve(host, port, AI_NUMERICHOST, error);
}

UniqueFd StartConnect(const SocketAddress& address, const KeepAlive& keepAlive, bool& connected,
                      std::string& error) {
  UniqueFd fd(::socket(address.storage.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) {
    error = ErrnoText(errno);
    return fd;
  }
  if (!SetOption(fd.Get(), SOL_SOCKET, SO_KEEPALIVE, 1) ||
      !SetOption(fd.Get(), IPPROTO_TCP, TCP_KEEPIDLE, keepAlive.idleSeconds) ||
      !SetOption(fd.Get(), IPPROTO_TCP, TCP_KEEPINTVL, keepAlive.intervalSeconds) ||
      !SetOption(fd.Get(), IPPROTO_TCP, TCP_KEEPCNT, keepAlive.count)) {
    error = ErrnoText(errno);
    return UniqueFd();
  }
  if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address.storage), address.length) ==
      0) {
    connected = true;
    return fd;
  }
  if (errno == EINPROGRESS) {
    connected = false;
    return fd;
  }
  error = ErrnoText(errno);
  return UniqueFd();
}

int ConnectError(int fd) {
  int value = 0;
  socklen_t length = sizeof value;
  // Reading SO_ERROR also clears it, so a second call would return 0 for the same failed connect.
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &value, &length) != 0) return errno;
  return value;
}

bool NotASerialDevice(const std::string& path) {
  bool refused = false;
  std::string error;
  const UniqueFd fd = OpenTerminal(path, refused, error);
  // The answer is `refused`, not whether `fd` is valid: a missing path gives an invalid descriptor
  // but is not refused.
  return refused;
}

UniqueFd OpenSerial(const std::string& path, int baud, std::string& error) {
  bool refused = false;
  UniqueFd fd = OpenTerminal(path, refused, error);
  if (!fd.Valid()) return fd;
  termios settings{};
  if (::tcgetattr(fd.Get(), &settings) != 0) {
    error = ErrnoText(errno);
    return UniqueFd();
  }
  ::cfmakeraw(&settings);
  // cfmakeraw does not cover the stop bits, hardware flow control or IXOFF, which may be left over
  // from the device's last user.
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  settings.c_cflag |= CS8 | CLOCAL | CREAD;
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // With VMIN 0, a read with nothing waiting may return 0, which looks like the end of the file.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  const speed_t speed = Speed(baud);
  if (::cfsetispeed(&settings, speed) != 0 || ::cfsetospeed(&settings, speed) != 0 ||
      ::tcsetattr(fd.Get(), TCSANOW, &settings) != 0) {
    error = ErrnoText(errno);
    return UniqueFd();
  }
  return fd;
}

}  // namespace vesk
