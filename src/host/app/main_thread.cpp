#include "host/app/main_thread.h"

#include <glib.h>

#include <deque>
#include <mutex>

namespace quorvane::host {
namespace {

struct MainQueue {
  std::mutex mutex;
  std::deque<std::function<void()>> items;
  bool scheduled = false;
};

MainQueue& queue() {
  static auto* q = new MainQueue;  // lives to the end of the process: posts can come from any thread at exit
  return *q;
}

gboolean drain(gpointer) {
  auto& q = queue();
  for (;;) {
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard lk(q.mutex);
      if (q.items.empty()) {
        q.scheduled = false;
        return G_SOURCE_REMOVE;
      }
      batch.swap(q.items);
    }
    for (auto& fn : batch) fn();
  }
}

}  // namespace

void post_to_main(std::function<void()> fn) {
  auto& q = queue();
  std::lock_guard lk(q.mutex);
  q.items.push_back(std::move(fn));
  if (!q.scheduled) {
    q.scheduled = true;
    // One idle source drains the whole queue, so items keep their order.
    g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
  }
}

}  // namespace quorvane::host
