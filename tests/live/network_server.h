#pragma once

// A stand-in for the network's server on a loopback port, on a thread of its own: it takes
// clients, greets each with a banner, answers each login line as the test asks, relays every
// packet line a gateway sends (a client whose login has a passcode other than -1) to the
// receive-only clients logged in, and records what it got. The tests never reach a public
// server.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "live/transport.h"

namespace vesk {

class NetworkServer {
 public:
  // What a receive-only client is sent after its login line; "{CALL}" is its call.
  static inline const std::vector<std::string> kLoggedIn = {
      "# logresp {CALL} unverified, server T2VESK"};
  static constexpr char kClose[] = "{CLOSE}";

  struct Relayed {
    std::string line;       // as the gateway sent it, without its line end
    std::int64_t atMs = 0;  // when it was sent on, on the steady clock
  };

  // On 127.0.0.1 at a port the system chooses; with `below32768`, at a free one from 20000 to
  // 32767 (direwolf 1.6 as a gateway did not reach a server at a port the system handed out,
  // 53249, while it did at 45580 and below).
  explicit NetworkServer(bool below32768 = false)
      : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)),
        wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::mt19937 random(std::random_device{}());
    bool bound = false;
    for (int attempt = 0; listener_.Valid() && !bound && attempt < 50; ++attempt) {
      const int port = below32768 ? std::uniform_int_distribution<int>(20000, 32767)(random) : 0;
      address.sin_port = htons(static_cast<std::uint16_t>(port));
      bound = ::bind(listener_.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    socklen_t length = sizeof address;
    if (!bound || ::getsockname(listener_.Get(), reinterpret_cast<sockaddr*>(&address), &length) ||
        ::listen(listener_.Get(), 8) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~NetworkServer() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    Wake();
    if (thread_.joinable()) thread_.join();
  }
  NetworkServer(const NetworkServer&) = delete;
  NetworkServer& operator=(const NetworkServer&) = delete;

  [[nodiscard]] bool Bound() const { return port_ != 0; }
  [[nodiscard]] int Port() const { return port_; }

  // What receive-only clients get from here on: the banner on connecting, and the lines
  // after their login (none: the login is never answered; a last line kClose: the connection
  // is closed after the others).
  void Greet(std::string banner, std::vector<std::string> afterLogin) {
    std::lock_guard lock(mutex_);
    banner_ = std::move(banner);
    afterLogin_ = std::move(afterLogin);
  }
  // Sends `bytes` as they are to every receive-only client that has logged in.
  void SendToReaders(std::string bytes) {
    {
      std::lock_guard lock(mutex_);
      outgoing_ += bytes;
    }
    Wake();
  }
  // Closes the connections of the receive-only clients.
  void CloseReaders() {
    {
      std::lock_guard lock(mutex_);
      closeReaders_ = true;
    }
    Wake();
  }

  // Waits at most `limitMs` until `done` holds for what the server has seen (called under its
  // lock, so it must only read the server's lists).
  bool WaitFor(const std::function<bool()>& done, int limitMs = 5000) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(limitMs), done);
  }
  // The lists, for WaitFor's conditions and afterwards.
  [[nodiscard]] std::vector<std::string> Logins() const {
    std::lock_guard lock(mutex_);
    return logins_;
  }
  [[nodiscard]] std::vector<Relayed> RelayedLines() const {
    std::lock_guard lock(mutex_);
    return relayed_;
  }
  [[nodiscard]] int Accepted() const {
    std::lock_guard lock(mutex_);
    return accepted_;
  }
  // Bytes a receive-only client sent after its login line (it must send none).
  [[nodiscard]] std::string ReaderExtra() const {
    std::lock_guard lock(mutex_);
    return readerExtra_;
  }
  // Unlocked views for WaitFor's conditions.
  const std::vector<std::string>& logins() const { return logins_; }
  const std::vector<Relayed>& relayed() const { return relayed_; }
  int accepted() const { return accepted_; }
  int readersOpen() const { return readersOpen_; }

 private:
  struct Client {
    UniqueFd fd;
    std::string in;
    bool loggedIn = false;
    bool gateway = false;
  };

  static std::int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  void Wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_.Get(), &one, sizeof one);
  }
  static void SendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n < 0 && errno == EAGAIN) {
        pollfd p{fd, POLLOUT, 0};
        ::poll(&p, 1, 100);
        continue;
      }
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Under the lock: one line from `client`.
  void Take(Client& client, std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!client.loggedIn) {
      client.loggedIn = true;
      logins_.push_back(line);
      client.gateway = line.find(" pass -1 ") == std::string::npos;
      const std::size_t call = line.find(' ') + 1;
      const std::string name = line.substr(call, line.find(' ', call) - call);
      std::string reply;
      bool close = false;
      for (const std::string& l : client.gateway ? kGatewayReply : afterLogin_) {
        if (l == kClose) {
          close = true;
          break;
        }
        std::string text = l;
        if (const std::size_t at = text.find("{CALL}"); at != std::string::npos) {
          text.replace(at, 6, name);
        }
        reply += text + "\r\n";
      }
      SendAll(client.fd.Get(), reply);
      if (close) {
        client.fd.Reset();
      } else if (!client.gateway) {
        ++readersOpen_;
      }
      return;
    }
    if (!client.gateway) {
      readerExtra_ += line + "\n";
      return;
    }
    // A gateway's own comments (its keep-alive "#") are not passed on, as a server does.
    if (line.starts_with('#')) return;
    relayed_.push_back({line, NowMs()});
    for (Client& c : clients_) {
      if (c.loggedIn && !c.gateway) SendAll(c.fd.Get(), line + "\r\n");
    }
  }

  void Serve() {
    for (;;) {
      std::vector<pollfd> fds = {{wake_.Get(), POLLIN, 0}, {listener_.Get(), POLLIN, 0}};
      for (const Client& c : clients_) fds.push_back({c.fd.Get(), POLLIN, 0});
      ::poll(fds.data(), fds.size(), 1000);
      std::lock_guard lock(mutex_);
      if (stop_) return;
      if (fds[0].revents) {
        std::uint64_t count;
        [[maybe_unused]] const ssize_t n = ::read(wake_.Get(), &count, sizeof count);
      }
      if (fds[1].revents) {
        for (int fd; (fd = ::accept4(listener_.Get(), nullptr, nullptr,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0;) {
          clients_.emplace_back().fd = UniqueFd(fd);
          ++accepted_;
          if (!banner_.empty()) SendAll(fd, banner_ + "\r\n");
        }
      }
      for (std::size_t i = 0; i < clients_.size(); ++i) {
        if (fds.size() <= i + 2 || fds[i + 2].revents == 0) continue;
        Client& c = clients_[i];
        char bytes[4096];
        const ssize_t n = ::read(c.fd.Get(), bytes, sizeof bytes);
        if (n <= 0) {
          if (n < 0 && errno == EAGAIN) continue;
          if (c.loggedIn && !c.gateway) --readersOpen_;
          c.fd.Reset();
          continue;
        }
        c.in.append(bytes, static_cast<std::size_t>(n));
        for (std::size_t end; c.fd.Valid() && (end = c.in.find('\n')) != std::string::npos;) {
          std::string line = c.in.substr(0, end);
          c.in.erase(0, end + 1);
          Take(c, std::move(line));
        }
      }
      if (!outgoing_.empty()) {
        for (Client& c : clients_) {
          if (c.fd.Valid() && c.loggedIn && !c.gateway) SendAll(c.fd.Get(), outgoing_);
        }
        outgoing_.clear();
      }
      if (closeReaders_) {
        for (Client& c : clients_) {
          if (c.fd.Valid() && !c.gateway) {
            if (c.loggedIn) --readersOpen_;
            c.fd.Reset();
          }
        }
        closeReaders_ = false;
      }
      std::erase_if(clients_, [](const Client& c) { return !c.fd.Valid(); });
      changed_.notify_all();
    }
  }

  static inline const std::vector<std::string> kGatewayReply = {
      "# logresp {CALL} verified, server T2VESK"};

  UniqueFd listener_;
  UniqueFd wake_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool stop_ = false;
  std::vector<Client> clients_;
  std::string banner_ = "# vesk test server 1.0";
  std::vector<std::string> afterLogin_ = kLoggedIn;
  std::string outgoing_;
  bool closeReaders_ = false;
  std::vector<std::string> logins_;
  std::vector<Relayed> relayed_;
  std::string readerExtra_;
  int accepted_ = 0;
  int readersOpen_ = 0;
};

}  // namespace vesk
