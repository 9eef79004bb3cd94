#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "live/transport.h"

namespace vesk {

// Resolves `host` and `port` to TCP addresses, in the resolver's order, or nothing with `error`
// set to the reason. May block for as long as the resolver takes: it runs on a thread of its
// own. ResolveTcp is the system's.
using Resolver = std::function<std::optional<std::vector<SocketAddress>>(
    const std::string& host, int port, std::string& error)>;

// One name lookup at a time, on a thread of its own, so that a resolver that does not answer
// never holds up the loop that drives the link: the loop watches Fd(), which becomes readable
// when the answer is in, and then takes it.
class NameLookup {
 public:
  explicit NameLookup(Resolver resolver);
  // Abandons a lookup still outstanding.
  ~NameLookup();
  NameLookup(const NameLookup&) = delete;
  NameLookup& operator=(const NameLookup&) = delete;

  // Starts looking up `host` and `port`. While an abandoned lookup of the same name is still
  // outstanding it is taken up again instead, so that no second thread waits on the resolver
  // beside it. False with `error` set when no thread could be started.
  bool Start(const std::string& host, int port, std::string& error);
  // Whether a lookup is wanted and its answer not yet taken.
  [[nodiscard]] bool Wanted() const { return wanted_; }
  // Readable once the answer is in; -1 when no lookup is wanted.
  [[nodiscard]] int Fd() const;

  struct Answer {
    std::optional<std::vector<SocketAddress>> addresses;
    std::string error;  // the resolver's reason when there are no addresses
  };
  // The answer once it is in, which ends the lookup; nothing while it is outstanding.
  [[nodiscard]] std::optional<Answer> Take();
  // The answer is no longer wanted. The thread is not waited for: it ends when the resolver
  // returns, and its answer is dropped.
  void Abandon() { wanted_ = false; }

 private:
  struct Pending;

  Resolver resolver_;
  std::shared_ptr<Pending> pending_;  // the latest lookup, abandoned or not
  bool wanted_ = false;
};

}  // namespace vesk
