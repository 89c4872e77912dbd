#pragma once
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace quorvane::host::sql {

// One alarm, on a thread of its own (started when first set): set() replaces what was set before, and
// the action runs once its moment has come. The action is never called with
// the timer's lock held, so it may post work anywhere; an action pending when
// the timer is destroyed is dropped, one that is running is waited for.
// Setting it again costs no wake-up unless the new moment is earlier.
class IdleTimer {
 public:
  using Clock = std::chrono::steady_clock;
  using Action = std::function<void()>;

  IdleTimer();
  ~IdleTimer();
  IdleTimer(const IdleTimer&) = delete;
  IdleTimer& operator=(const IdleTimer&) = delete;

  void set(Clock::duration after, Action action);

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Clock::time_point> due_;
  Action action_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quorvane::host::sql
