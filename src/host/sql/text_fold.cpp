#include "host/sql/text_fold.h"

#include "lib/utf8.h"

#include <locale.h>
#include <wctype.h>

#include <utility>

namespace quorvane::host::sql {

namespace {

// The C.UTF-8 locale carries the Unicode case tables whatever the process's
// own locale is; made once and never freed.
locale_t unicode_ctype() {
  static locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return loc;
}

// One UTF-8 sequence at `at`: its code point and length, or length 0 when the bytes are not one.
std::pair<char32_t, std::size_t> decode(std::string_view s, std::size_t at) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[at + i]); };
  const unsigned char lead = b(0);
  std::size_t len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || at + len > s.size()) return {0, 0};
  char32_t cp = len == 1 ? lead : lead & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    if ((b(i) >> 6) != 0x2) return {0, 0};
    cp = (cp << 6) | (b(i) & 0x3F);
  }
  return {cp, len};
}

void unicode_lower(sqlite3_context* context, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  if (!text) {
    sqlite3_result_error_nomem(context);
    return;
  }
  std::string lowered = lower_text({text, static_cast<std::size_t>(sqlite3_value_bytes(argv[0]))});
  sqlite3_result_text(context, lowered.data(), static_cast<int>(lowered.size()), SQLITE_TRANSIENT);
}

}  // namespace

std::string lower_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const locale_t loc = unicode_ctype();
  for (std::size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) {
      out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : static_cast<char>(c));
      ++at;
      continue;
    }
    auto [cp, len] = decode(text, at);
    if (len == 0) {
      out.push_back(static_cast<char>(c));
      ++at;
      continue;
    }
    append_utf8(out, loc ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), loc)) : cp);
    at += len;
  }
  return out;
}

int register_text_functions(sqlite3* db) {
  return sqlite3_create_function_v2(db, "unicode_lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                    nullptr, &unicode_lower, nullptr, nullptr, nullptr);
}

}  // namespace quorvane::host::sql
