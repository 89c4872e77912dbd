#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace quorvane::host::sql {

/// The text in lower case letter by letter over the whole of Unicode, as the
/// page's toLowerCase() gives it (SQLite's own lower() folds only A-Z), so that
/// a search done in SQL finds what the same search in the page would find.
/// Bytes that are not UTF-8 pass through unchanged.
std::string lower_text(std::string_view text);

/// Registers lower_text() as the SQL function unicode_lower(text), and
/// trigram_query(needle): the query of a trigram index over texts as they are
/// stored (tokenize='trigram case_sensitive 1') that finds every text whose
/// unicode_lower() holds the needle, and some that do not; NULL when the needle
/// has fewer than three letters, which no trigram can narrow.
int register_text_functions(sqlite3* db);

}  // namespace quorvane::host::sql
