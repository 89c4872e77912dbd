/*
 * Sleeps in run_one() until work arrives, and polls on for 200 microseconds only if that work
 * called heard(); each further call renews the time.
 */
#include "host/headless/spinning_loop.h"

namespace quorvane::host::headless {

void SpinningLoop::run() {
  using clock = std::chrono::steady_clock;
  while (!io_.stopped()) {
    io_.run_one();
    if (!heard_) continue;
    auto spin_until = clock::now() + kSpin;
    while (!io_.stopped() && clock::now() < spin_until) {
      heard_ = false;
      io_.poll();
      if (heard_) spin_until = clock::now() + kSpin;
    }
    heard_ = false;
  }
}

}  // namespace quorvane::host::headless
