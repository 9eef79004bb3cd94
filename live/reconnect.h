#pragma once

#include <cstddef>
#include <iterator>

namespace vesk {

// The waits between tries to reach the TNC: 1, 2, 4 s, then every 5 s, for ever; after a good
// connection the next wait is 1 s again.
class ReconnectWaits {
 public:
  // The wait in seconds before the next try, and the one after it moves on.
  [[nodiscard]] int Next() {
    static constexpr int kWaits[] = {1, 2, 4, 5};
    const int wait = kWaits[step_];
    if (step_ + 1 < std::size(kWaits)) ++step_;
    return wait;
  }
  void Connected() { step_ = 0; }

 private:
  std::size_t step_ = 0;
};

}  // namespace vesk
