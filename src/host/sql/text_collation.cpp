#include "host/sql/text_collation.h"

#include <unicode/ucol.h>

#include <cstring>

namespace quorvane::host::sql {

namespace {

struct Language {
  const char* collation;
  const char* locale;
};

constexpr Language kLanguages[] = {
    {"language_pl", "pl"},
    {"language_en", "en"},
    {"language_de", "de"},
};

int compare(void* collator, int left_size, const void* left, int right_size, const void* right) {
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult result = ucol_strcollUTF8(static_cast<UCollator*>(collator), static_cast<const char*>(left),
                                                   left_size, static_cast<const char*>(right), right_size, &status);
  // A comparison only fails on memory exhaustion; byte order keeps the sort total then.
  if (U_FAILURE(status)) {
    const int common = left_size < right_size ? left_size : right_size;
    const int bytes = common > 0 ? std::memcmp(left, right, static_cast<std::size_t>(common)) : 0;
    return bytes != 0 ? bytes : left_size - right_size;
  }
  return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

void close_collator(void* collator) { ucol_close(static_cast<UCollator*>(collator)); }

}  // namespace

int register_text_collations(sqlite3* db, CreateCollation create) {
  for (const Language& language : kLanguages) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* collator = ucol_open(language.locale, &status);
    // A missing tailoring falls back to the root order (status a warning);
    // only a collator that could not be made at all is a failure.
    if (U_FAILURE(status) || !collator) return SQLITE_ERROR;
    // Secondary strength: accents and the alphabet's own letters count, case does not.
    ucol_setStrength(collator, UCOL_SECONDARY);
    const int rc = create(db, language.collation, SQLITE_UTF8, collator, &compare, &close_collator);
    if (rc != SQLITE_OK) {
      ucol_close(collator);  // SQLite frees the collator only once it is registered
      return rc;
    }
  }
  return SQLITE_OK;
}

}  // namespace quorvane::host::sql
