#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quorvane::host::sql {

// Runs jobs strictly in the order they were posted, one at a time, so every
// statement of the page meets the one connection in arrival order (a
// transaction sent as separate calls stays whole).
//
// On its own thread, post() returns at once: the window's main thread must
// not wait for the database. On the caller's thread, post() runs the job
// before it returns, holding a lock so that callers on several threads take
// turns: no hand-over to another thread and back per statement.
class SqlWorker {
 public:
  using Job = std::function<void(bool running)>;
  enum class Runs { OnOwnThread, OnCallerThread };

  explicit SqlWorker(Runs runs = Runs::OnOwnThread);
  // Jobs still queued, and any posted later, are run with running == false,
  // so each can answer.
  ~SqlWorker();
  SqlWorker(const SqlWorker&) = delete;
  SqlWorker& operator=(const SqlWorker&) = delete;

  void post(Job job);

 private:
  void loop();

  const Runs runs_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  // Held while a job runs on a caller's thread.
  std::mutex running_;
  std::thread thread_;
};

}  // namespace quorvane::host::sql
