#include "host/sql/page_transactions.h"

#include <algorithm>

namespace quorvane::host::sql {

namespace {

constexpr const char* kPageGone = "the page that sent this statement has closed; the statement was not run";
constexpr const char* kIdleRolledBack =
    "the transaction was rolled back because it stood idle too long; the statement was not run";

}  // namespace

void PageTransactions::run(std::string page, Work work, FacilityDone done, Options options) {
  waiting_.push_back(Job{std::move(page), std::move(work), std::move(done), options});
  run_ready();
}

void PageTransactions::idle_expired(std::uint64_t generation) {
  if (!owner_ || generation != generation_) return;
  database_.rollback();
  idled_.insert(*owner_);
  owner_.reset();
  run_ready();
}

void PageTransactions::page_gone(const std::string& page) {
  gone_.insert(page);
  idled_.erase(page);
  if (owner_ == page) {
    database_.rollback();
    owner_.reset();
  }
  run_ready();
}

// Runs, first come first served, every job that may run now: any job while no
// transaction is open, else the owner's own (which never wait behind other
// pages' jobs, or its COMMIT could never arrive).
void PageTransactions::run_ready() {
  for (auto it = waiting_.begin(); it != waiting_.end();) {
    if (gone_.count(it->page) != 0) {
      FacilityDone done = std::move(it->done);
      it = waiting_.erase(it);
      done(Reply::failure(kPageGone));
      continue;
    }
    if (owner_ && *owner_ != it->page) {
      ++it;
      continue;
    }
    if (idled_.count(it->page) != 0) {
      if (it->options.ends == Ends::Yes) idled_.erase(it->page);
      FacilityDone done = std::move(it->done);
      it = waiting_.erase(it);
      done(Reply::failure(kIdleRolledBack));
      continue;
    }
    Job job = std::move(*it);
    waiting_.erase(it);
    run_job(job);
    it = waiting_.begin();  // the owner may have changed: look again from the first
  }
}

void PageTransactions::run_job(Job& job) {
  Reply reply;
  try {
    reply = job.work(database_);
  } catch (const std::exception& e) { reply = Reply::failure(e.what()); }
  if (database_.in_transaction()) {
    if (owner_ != job.page) idle_limit_ = kIdleLimit;
    owner_ = job.page;
    if (job.options.idle_limit) idle_limit_ = std::min(idle_limit_, *job.options.idle_limit);
    ++generation_;
    if (arm_) arm_(idle_limit_, generation_);
  } else {
    owner_.reset();
  }
  job.done(std::move(reply));
}

}  // namespace quorvane::host::sql
