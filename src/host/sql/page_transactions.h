#pragma once
#include "host/facility_registry.h"
#include "host/sql/sql_database.h"

#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace quorvane::host::sql {

// A transaction belongs to the page that began it. While it is open only that
// page's statements reach the connection; the others wait, in arrival order,
// until it ends. When its page goes (reload, closed window, dropped socket)
// the transaction is rolled back, so another page's writes are never
// answered as done and then undone with it. Every member runs on the
// facility's worker thread.
class PageTransactions {
 public:
  using Work = std::function<Reply(SqlDatabase&)>;

  explicit PageTransactions(SqlDatabase& database) : database_(database) {}

  // Runs `work` for `page` now, or once no other page's transaction is open.
  void run(std::string page, Work work, FacilityDone done);
  // The page has closed: its open transaction is rolled back, its statements
  // still waiting are refused, and the others go on.
  void page_gone(const std::string& page);

  // The page whose transaction is open, if any.
  const std::optional<std::string>& owner() const { return owner_; }

 private:
  struct Job {
    std::string page;
    Work work;
    FacilityDone done;
  };
  void run_ready();
  void run_job(Job& job);

  SqlDatabase& database_;
  std::optional<std::string> owner_;
  std::deque<Job> waiting_;
  std::set<std::string> gone_;
};

}  // namespace quorvane::host::sql
