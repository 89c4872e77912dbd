#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace quorvane::host::sql {

/// The text in lower case letter by letter over the whole of Unicode (SQLite's
/// own lower() folds only A-Z), one code point for one: İ gives i, and the
/// final sigma ς gives σ. Pages search by lowering both the texts and the typed
/// query with it, so the one rule serves both sides. Bytes that are not UTF-8
/// pass through unchanged.
std::string lower_text(std::string_view text);

/// Registers lower_text() as the SQL function unicode_lower(text), and
/// trigram_query(needle): the query of a trigram index over texts as they are
/// stored (tokenize='trigram case_sensitive 1') that finds every text whose
/// unicode_lower() holds the needle's, and some that do not (NULs in the needle
/// left out); NULL when the needle has fewer than three letters, which no
/// trigram can narrow.
int register_text_functions(sqlite3* db);

}  // namespace quorvane::host::sql
