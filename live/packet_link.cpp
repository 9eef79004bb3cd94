/*
 * Gives the timers a clock that setting the wall time cannot move.
 */
#include "live/packet_link.h"

#include <chrono>

namespace vesk {

std::int64_t LinkClockMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace vesk
