// A transaction belongs to the page that began it.
#include "sql_harness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sql_test {
namespace {

constexpr const char* kPageGone = "the page that sent this statement has closed; the statement was not run";
constexpr const char* kIdleRolledBack =
    "the transaction was rolled back because it stood idle too long; the statement was not run";

class PageTransactions : public ::testing::TestWithParam<quorvane::host::HostMode> {
 protected:
  void SetUp() override { ASSERT_TRUE(h.load().ok); }
  std::vector<std::string> keys() {
    h.reset();
    RawDb raw(SqlHarness::file_for(tmp.path()));
    std::vector<std::string> out;
    for (auto& row : raw.rows("SELECT k FROM t ORDER BY k")) out.push_back(row[0]);
    return out;
  }
  static size_t position(const std::vector<size_t>& arrival, size_t index) {
    return static_cast<size_t>(std::find(arrival.begin(), arrival.end(), index) - arrival.begin());
  }
  TempDir tmp;
  SqlHarness h{tmp.path(), {{1, "base", "CREATE TABLE t (k TEXT PRIMARY KEY);"}}, GetParam()};
};

TEST_P(PageTransactions, OtherPagesWaitUntilItEndsAndAreNotPartOfIt) {
  h.execute_as("1", "BEGIN TRANSACTION");
  h.execute_as("1", "INSERT INTO t VALUES ('a')");
  size_t other_insert = h.execute_as("2", "INSERT INTO t VALUES ('b')");
  size_t other_count = h.post_as("2", "sql|select", {{"db", kAddress}, {"query", "SELECT COUNT(*) AS c FROM t"}});
  size_t own_count = h.post_as("1", "sql|select", {{"db", kAddress}, {"query", "SELECT COUNT(*) AS c FROM t"}});
  size_t rollback = h.execute_as("1", "ROLLBACK");
  std::vector<size_t> arrival;
  auto replies = h.wait_all(&arrival);
  for (const auto& r : replies) EXPECT_TRUE(r.ok) << r.error;
  // The owner went on past the waiting page; the waiting page came after it.
  EXPECT_LT(position(arrival, own_count), position(arrival, other_insert));
  EXPECT_LT(position(arrival, rollback), position(arrival, other_insert));
  EXPECT_EQ(replies[own_count].value[0]["c"], 1);
  EXPECT_EQ(replies[other_count].value[0]["c"], 1);  // its own row, not the undone one
  EXPECT_EQ(keys(), (std::vector<std::string>{"b"}));
}

TEST_P(PageTransactions, APageThatGoesTakesItsTransactionWithIt) {
  struct Case {
    const char* name;
    std::vector<std::string> owner_sends;  // page 1, before it goes
  } cases[] = {
      {"separate calls", {"BEGIN TRANSACTION", "INSERT INTO t VALUES ('a')"}},
      {"one call", {"BEGIN; INSERT INTO t VALUES ('a');"}},
      {"a savepoint", {"SAVEPOINT s1", "INSERT INTO t VALUES ('a')"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    SqlHarness s(dir.path(), {{1, "base", "CREATE TABLE t (k TEXT PRIMARY KEY);"}});
    ASSERT_TRUE(s.load().ok);
    for (const auto& sql : c.owner_sends) s.execute_as("1", sql);
    size_t waiting = s.execute_as("2", "INSERT INTO t VALUES ('b')");
    s.close_page("1");
    size_t late = s.execute_as("1", "COMMIT");  // sent by a page that is gone
    size_t after = s.execute_as("2", "INSERT INTO t VALUES ('c')");
    auto replies = s.wait_all();
    EXPECT_TRUE(replies[waiting].ok) << replies[waiting].error;
    EXPECT_TRUE(replies[after].ok) << replies[after].error;
    EXPECT_EQ(replies[late].error, kPageGone);
    s.reset();
    RawDb raw(SqlHarness::file_for(dir.path()));
    EXPECT_EQ(raw.rows("SELECT k FROM t ORDER BY k"), (std::vector<std::vector<std::string>>{{"b"}, {"c"}}));
  }
}

TEST_P(PageTransactions, AnotherPageGoingLeavesTheTransactionAlone) {
  h.execute_as("1", "BEGIN TRANSACTION");
  h.execute_as("1", "INSERT INTO t VALUES ('a')");
  size_t waiting = h.execute_as("2", "INSERT INTO t VALUES ('b')");
  h.close_page("2");  // its queued statement is refused; page 1 goes on
  h.execute_as("1", "INSERT INTO t VALUES ('c')");
  h.execute_as("1", "COMMIT");
  auto replies = h.wait_all();
  EXPECT_EQ(replies[waiting].error, kPageGone);
  for (size_t i = 0; i < replies.size(); ++i) {
    if (i == waiting) continue;
    EXPECT_TRUE(replies[i].ok) << replies[i].error;
  }
  EXPECT_EQ(keys(), (std::vector<std::string>{"a", "c"}));
}

// A page that opens a transaction and then stalls holds the others only as
// long as the bound: its transaction is rolled back, the others go on, and
// its own later statements are refused up to the one that ends its
// transaction, so none of them runs outside it.
TEST_P(PageTransactions, AnIdleTransactionIsRolledBackAndTheOthersGoOn) {
  struct Case {
    const char* ender;
  } cases[] = {{"COMMIT"}, {"ROLLBACK"}, {"end transaction"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ender);
    TempDir dir;
    SqlHarness s(dir.path(), {{1, "base", "CREATE TABLE t (k TEXT PRIMARY KEY);"}}, GetParam());
    ASSERT_TRUE(s.load().ok);
    // Only the transaction that must time out has a short bound (one call:
    // its insert cannot come after the bound has passed).
    s.post_as("1", "sql|execute",
              {{"db", kAddress}, {"query", "BEGIN TRANSACTION; INSERT INTO t VALUES ('a');"}, {"idleLimitMs", 50}});
    s.execute_as("2", "INSERT INTO t VALUES ('b')");
    size_t other_read = s.post_as("2", "sql|select", {{"db", kAddress}, {"query", "SELECT COUNT(*) AS c FROM t"}});
    auto first = s.wait_all();  // page 2 is answered once page 1's transaction is undone
    for (const auto& r : first) EXPECT_TRUE(r.ok) << r.error;
    EXPECT_EQ(first[other_read].value[0]["c"], 1);

    size_t late = s.execute_as("1", "INSERT INTO t VALUES ('c')");
    size_t ender = s.execute_as("1", c.ender);
    size_t after = s.execute_as("1", "INSERT INTO t VALUES ('d')");
    // A transaction without a bound of its own is held with the default one.
    size_t second_begin = s.execute_as("2", "BEGIN");
    size_t second_insert = s.execute_as("2", "INSERT INTO t VALUES ('e')");
    size_t second_commit = s.execute_as("2", "COMMIT");
    auto replies = s.wait_all();
    EXPECT_EQ(replies[late].error, kIdleRolledBack);
    EXPECT_EQ(replies[ender].error, kIdleRolledBack);
    for (size_t i : {after, second_begin, second_insert, second_commit}) EXPECT_TRUE(replies[i].ok) << replies[i].error;
    s.reset();
    RawDb raw(SqlHarness::file_for(dir.path()));
    EXPECT_EQ(raw.rows("SELECT k FROM t ORDER BY k"), (std::vector<std::vector<std::string>>{{"b"}, {"d"}, {"e"}}));
  }
}

INSTANTIATE_TEST_SUITE_P(BothHosts, PageTransactions,
                         ::testing::Values(quorvane::host::HostMode::Window, quorvane::host::HostMode::Headless),
                         [](const auto& info) {
                           return info.param == quorvane::host::HostMode::Window ? "OwnThread" : "CallerThread";
                         });

}  // namespace
}  // namespace sql_test
