#include "host/sql/page_transactions.h"

namespace quorvane::host::sql {

namespace {

constexpr const char* kPageGone = "the page that sent this statement has closed; the statement was not run";

}  // namespace

void PageTransactions::run(std::string page, Work work, FacilityDone done) {
  waiting_.push_back(Job{std::move(page), std::move(work), std::move(done)});
  run_ready();
}

void PageTransactions::page_gone(const std::string& page) {
  gone_.insert(page);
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
    owner_ = job.page;
  } else {
    owner_.reset();
  }
  job.done(std::move(reply));
}

}  // namespace quorvane::host::sql
