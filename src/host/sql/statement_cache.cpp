/*
 * Pairs a list ordered by recency with an index into it; taking a statement removes it from both,
 * and giving it back puts it at the front.
 */
#include "host/sql/statement_cache.h"

namespace quorvane::host::sql {

sqlite3_stmt* StatementCache::take(std::string_view sql) {
  auto found = index_.find(sql);
  if (found == index_.end()) return nullptr;
  sqlite3_stmt* stmt = found->second->second;
  auto entry = found->second;
  index_.erase(found);
  entries_.erase(entry);
  return stmt;
}

void StatementCache::give_back(std::string sql, sqlite3_stmt* stmt) {
  sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  if (capacity_ == 0 || index_.count(sql) != 0) {
    sqlite3_finalize(stmt);
    return;
  }
  entries_.emplace_front(std::move(sql), stmt);
  // The key views the string inside the list node, which stays put until erased, so index entries
  // must go before their nodes.
  index_.emplace(entries_.front().first, entries_.begin());
  if (entries_.size() > capacity_) {
    index_.erase(entries_.back().first);
    sqlite3_finalize(entries_.back().second);
    entries_.pop_back();
  }
}

void StatementCache::clear() {
  index_.clear();
  for (auto& [sql, stmt] : entries_) sqlite3_finalize(stmt);
  entries_.clear();
}

}  // namespace quorvane::host::sql
