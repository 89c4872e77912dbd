/*
 * Starts and stops the threads behind two event loops and a blocking pool. The work guards keep
 * idle loops running until stop resets them.
 */
#include "lib/runtime.h"

namespace quorvane {

namespace {
// Zero asks for one worker per processor, or two when that count is unknown.
unsigned worker_count(unsigned requested) {
  if (requested != 0) return requested;
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 2 : n;
}
}  // namespace

Runtime::Runtime(unsigned workers)
    : io_(static_cast<int>(worker_count(workers))), work_(io_.get_executor()), blocking_(worker_count(workers) * 2) {
  const unsigned n = worker_count(workers);
  threads_.reserve(n);
  for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { io_.run(); });
  periodic_thread_ = std::thread([this] { periodic_.run(); });
}

Runtime::~Runtime() { stop(); }

// Joins the threads, so it must not run on one of them. A repeated call finds nothing left to
// join.
void Runtime::stop() {
  periodic_work_.reset();
  periodic_.stop();
  if (periodic_thread_.joinable()) periodic_thread_.join();
  work_.reset();
  io_.stop();
  blocking_.stop();
  for (auto& t : threads_) {
    if (t.joinable()) t.join();
  }
  threads_.clear();
  blocking_.join();
}

}  // namespace quorvane
