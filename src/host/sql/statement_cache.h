#pragma once
#include <sqlite3.h>

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace quorvane::host::sql {

// Prepared statements kept for reuse, keyed by their whole text: pages send
// the same few hundred statements over and over, and preparing one costs
// several times more than running it. The least recently used one is
// finalized when the cache is full. A statement lent out is not in the cache
// (a statement that runs another through a trigger cannot meet itself).
class StatementCache {
 public:
  explicit StatementCache(std::size_t capacity = 64) : capacity_(capacity) {}
  ~StatementCache() { clear(); }
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;

  // The statement prepared from exactly `sql`, taken out of the cache; null
  // when there is none.
  sqlite3_stmt* take(std::string_view sql);
  // Resets the statement, forgets its values and keeps it under `sql`.
  void give_back(std::string sql, sqlite3_stmt* stmt);
  // Finalizes every kept statement (before the connection closes).
  void clear();

  std::size_t size() const { return entries_.size(); }

 private:
  using Entry = std::pair<std::string, sqlite3_stmt*>;
  std::size_t capacity_;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string_view, std::list<Entry>::iterator> index_;
};

}  // namespace quorvane::host::sql
