#pragma once
// A page that records what the host sends it, parsed.
#include "host/bridge/pages.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace quorvane::testing {

class RecordingPage : public host::PageSink {
 public:
  bool deliver(std::string text) override {
    std::lock_guard lk(m_);
    messages_.push_back(nlohmann::json::parse(text));
    cv_.notify_all();
    return true;
  }
  // Waits until `n` messages arrived; returns them all.
  std::vector<nlohmann::json> wait_for(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    std::unique_lock lk(m_);
    cv_.wait_for(lk, timeout, [&] { return messages_.size() >= n; });
    return messages_;
  }
  std::vector<nlohmann::json> messages() {
    std::lock_guard lk(m_);
    return messages_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<nlohmann::json> messages_;
};

}  // namespace quorvane::testing
