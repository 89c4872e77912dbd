#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quorvane::host::sql {

// One thread that runs jobs strictly in the order they were posted, so every
// statement of the page meets the one connection in arrival order (a
// transaction sent as separate calls stays whole).
class SqlWorker {
 public:
  using Job = std::function<void(bool running)>;

  SqlWorker();
  // Jobs still queued are run with running == false, so each can answer.
  ~SqlWorker();
  SqlWorker(const SqlWorker&) = delete;
  SqlWorker& operator=(const SqlWorker&) = delete;

  void post(Job job);

 private:
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quorvane::host::sql
