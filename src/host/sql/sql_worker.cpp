/*
 * Jobs run either from a queue drained by one thread or directly inside post(), and stopping_,
 * guarded by mutex_, decides which flag they receive.
 */
#include "host/sql/sql_worker.h"

namespace quorvane::host::sql {

SqlWorker::SqlWorker(Runs runs) : runs_(runs) {
  if (runs_ == Runs::OnOwnThread) thread_ = std::thread([this] { loop(); });
}

SqlWorker::~SqlWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  if (runs_ == Runs::OnCallerThread) {
    std::lock_guard wait_for_the_running_job(running_);
    return;
  }
  wake_.notify_one();
  thread_.join();
}

void SqlWorker::post(Job job) {
  if (runs_ == Runs::OnCallerThread) {
    std::lock_guard turn(running_);
    bool running;
    {
      std::lock_guard lock(mutex_);
      running = !stopping_;
    }
    job(running);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    if (!stopping_) {
      jobs_.push_back(std::move(job));
      // A moved-from std::function has an unspecified state, so it is emptied explicitly for the
      // test below.
      job = nullptr;
    }
  }
  if (job) {
    job(false);
    return;
  }
  wake_.notify_one();
}

void SqlWorker::loop() {
  for (;;) {
    Job job;
    bool running;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Testing the queue rather than stopping_ lets the remaining jobs run with false before the
      // thread ends.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      running = !stopping_;
    }
    job(running);
  }
}

}  // namespace quorvane::host::sql
