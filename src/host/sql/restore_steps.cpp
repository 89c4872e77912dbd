/*
 * Holds one process-wide hook behind a mutex and calls it as steps are reached.
 */
#include "host/sql/restore_steps.h"

#include <mutex>

namespace quorvane::host::sql {

namespace {

std::mutex hook_mutex;
std::function<void(RestoreStep)>& hook() {
  static std::function<void(RestoreStep)> instance;
  return instance;
}

}  // namespace

void reach(RestoreStep step) {
  std::function<void(RestoreStep)> current;
  {
    // The hook is copied here and called unlocked, so it may set another hook without deadlock.
    std::lock_guard lock(hook_mutex);
    current = hook();
  }
  if (current) current(step);
}

void set_restore_step_hook(std::function<void(RestoreStep)> hook_to_set) {
  std::lock_guard lock(hook_mutex);
  hook() = std::move(hook_to_set);
}

}  // namespace quorvane::host::sql
