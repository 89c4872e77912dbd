#pragma once
#include "host/facility_registry.h"
#include "host/sql/sql_database.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>

namespace quorvane::host::sql {

// What a statement does to its page's transaction, read from its text.
enum class StatementEnds { No, Yes };
struct StatementOptions {
  StatementEnds ends = StatementEnds::No;
  // A shorter idle bound for the transaction this statement leaves open.
  std::optional<std::chrono::milliseconds> idle_limit;
};

// A transaction belongs to the page that began it. While it is open only that
// page's statements reach the connection; the others wait, in arrival order,
// until it ends. When its page goes (reload, closed window, dropped socket)
// the transaction is rolled back, so another page's writes are never
// answered as done and then undone with it. Every member runs on the
// facility's worker thread.
//
// A transaction that stands idle (no statement of its page) beyond its bound
// is rolled back as well, so that a stalled page cannot hold the others for
// ever; that page's statements are then refused, up to and including the
// COMMIT or ROLLBACK that would have ended it, so none of them runs outside
// the transaction it was written for.
class PageTransactions {
 public:
  using Work = std::function<Reply(SqlDatabase&)>;
  using Millis = std::chrono::milliseconds;
  // Asks for idle_expired(`generation`) to be run on the worker after `after`.
  using Arm = std::function<void(Millis after, std::uint64_t generation)>;
  static constexpr Millis kIdleLimit{10'000};

  using Ends = StatementEnds;
  using Options = StatementOptions;

  PageTransactions(SqlDatabase& database, Arm arm = {}) : database_(database), arm_(std::move(arm)) {}

  // Runs `work` for `page` now, or once no other page's transaction is open.
  void run(std::string page, Work work, FacilityDone done, Options options = {});
  // The page has closed: its open transaction is rolled back, its statements
  // still waiting are refused, and the others go on.
  void page_gone(const std::string& page);
  // The bound armed for `generation` has passed: when the transaction has had
  // no statement since, it is rolled back and the others go on.
  void idle_expired(std::uint64_t generation);

  // The page whose transaction is open, if any.
  const std::optional<std::string>& owner() const { return owner_; }

 private:
  struct Job {
    std::string page;
    Work work;
    FacilityDone done;
    Options options;
  };
  void run_ready();
  void run_job(Job& job);

  SqlDatabase& database_;
  Arm arm_;
  std::optional<std::string> owner_;
  // Counts the owner's statements: a bound armed before the latest is void.
  std::uint64_t generation_ = 0;
  Millis idle_limit_ = kIdleLimit;
  // Pages whose transaction was rolled back for standing idle.
  std::set<std::string> idled_;
  std::deque<Job> waiting_;
  std::set<std::string> gone_;
};

}  // namespace quorvane::host::sql
