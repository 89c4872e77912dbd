#pragma once

#include <sqlite3.h>

namespace quorvane::host::sql {

/// The collations a page may sort text by, one per language of the interface:
/// "language_pl", "language_en" and "language_de". Each orders letters as that
/// language's alphabet does (ICU's collator for the language: ł after l in
/// Polish, ä beside a in German) and, like the page's own sort, without regard
/// to case: "Łódź" and "łódź" compare equal, so the list's own tie-break
/// decides between them. Text that is not UTF-8 compares as U+FFFD.
/// Registered on `db` with collators of its own (a connection serves one
/// thread at a time); freed when the connection closes. `create` is SQLite's
/// sqlite3_create_collation_v2, or a loading SQLite's own for the extension.
using CreateCollation = int (*)(sqlite3*, const char*, int, void*, int (*)(void*, int, const void*, int, const void*),
                                void (*)(void*));
int register_text_collations(sqlite3* db, CreateCollation create);

}  // namespace quorvane::host::sql
