/*
 * Stands in for the application handle and keeps each accepted event in memory, so a test can
 * check what was sent. One mutex guards the event list, the listener names and both switches, so
 * emits and checks may run on different threads, and readers get copies of the events. The folders
 * have no setter after construction and are returned without the lock.
 */
#pragma once
// A recording application handle for tests of commands and servers.
#include "lib/app_handle.h"

#include <condition_variable>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::testing {

class FakeApp : public AppHandle {
 public:
  struct Event {
    std::string name;
    nlohmann::json payload;
  };

  explicit FakeApp(Folders f = resolve_folders()) : folders_(std::move(f)) {}

  bool emit(const std::string& event, const nlohmann::json& payload) override {
    std::lock_guard lk(m_);
    // A refused emit returns before the push, so it is neither recorded nor counted by a waiter.
    if (fail_emit_) return false;
    events_.push_back({event, payload});
    cv_.notify_all();
    return true;
  }
  bool has_listener(const std::string& event) const override {
    std::lock_guard lk(m_);
    return listen_all_ || listeners_.count(event) > 0;
  }
  const Folders& folders() const override { return folders_; }

  void listen(const std::string& event) {
    std::lock_guard lk(m_);
    listeners_.insert(event);
  }
  void listen_all(bool on) {
    std::lock_guard lk(m_);
    listen_all_ = on;
  }
  void fail_emits(bool on) {
    std::lock_guard lk(m_);
    fail_emit_ = on;
  }

  std::vector<Event> events() const {
    std::lock_guard lk(m_);
    return events_;
  }
  std::vector<Event> events_named(const std::string& name) const {
    std::lock_guard lk(m_);
    std::vector<Event> out;
    for (const auto& e : events_)
      if (e.name == name) out.push_back(e);
    return out;
  }
  // Waits until at least `n` events were emitted; false on time-out.
  bool wait_for_events(size_t n, std::chrono::milliseconds timeout) {
    std::unique_lock lk(m_);
    // The count runs from construction, and the condition is tested before sleeping: with 2 events
    // already stored, n = 2 returns at once and n = 3 waits for one more.
    return cv_.wait_for(lk, timeout, [&] { return events_.size() >= n; });
  }

 private:
  mutable std::mutex m_;
  std::condition_variable cv_;
  std::vector<Event> events_;
  std::set<std::string> listeners_;
  bool listen_all_ = false;
  bool fail_emit_ = false;
  Folders folders_;
};

}  // namespace quorvane::testing
