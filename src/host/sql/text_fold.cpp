#include "host/sql/text_fold.h"

#include "lib/utf8.h"

#include <locale.h>
#include <wctype.h>

#include <unordered_map>
#include <utility>
#include <vector>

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

// One code point as lower_text() lowers it. The final sigma counts as sigma: a
// word typed in capitals (ΟΔΟΣ) then finds it written in small letters (οδος).
char32_t lower_code_point(char32_t cp) {
  if (cp < 0x80) return cp >= 'A' && cp <= 'Z' ? cp + 32 : cp;
  if (cp == U'\u03C2') return U'\u03C3';
  const locale_t loc = unicode_ctype();
  return loc ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), loc)) : cp;
}

// Every code point that lowers to a given one other than itself ('K' and the
// kelvin sign for 'k'); made once from the same tables lower_text() uses.
const std::unordered_map<char32_t, std::vector<char32_t>>& raised_forms() {
  static const auto forms = [] {
    std::unordered_map<char32_t, std::vector<char32_t>> out;
    for (char32_t cp = 0; cp < 0x110000; ++cp) {
      if (cp >= 0xD800 && cp <= 0xDFFF) continue;
      const char32_t lower = lower_code_point(cp);
      if (lower != cp) out[lower].push_back(cp);
    }
    return out;
  }();
  return forms;
}

// The trigram of three code points and every spelling of it whose lowering it
// is, as an FTS5 alternative of quoted phrases.
std::string trigram_alternatives(const char32_t* three) {
  std::vector<std::string> spellings{""};
  for (int i = 0; i < 3; ++i) {
    std::vector<char32_t> forms{three[i]};
    if (auto it = raised_forms().find(three[i]); it != raised_forms().end())
      forms.insert(forms.end(), it->second.begin(), it->second.end());
    std::vector<std::string> longer;
    for (const auto& start : spellings)
      for (char32_t cp : forms) {
        std::string next = start;
        if (cp == U'"') next += "\"\"";
        else append_utf8(next, cp);
        longer.push_back(std::move(next));
      }
    spellings = std::move(longer);
  }
  std::string out = "(";
  for (std::size_t i = 0; i < spellings.size(); ++i) out += (i ? " OR \"" : "\"") + spellings[i] + "\"";
  return out + ")";
}

void trigram_query(sqlite3_context* context, int, sqlite3_value** argv) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || !text) {
    sqlite3_result_null(context);
    return;
  }
  const std::string_view needle{text, static_cast<std::size_t>(sqlite3_value_bytes(argv[0]))};
  std::vector<char32_t> cps;
  for (std::size_t at = 0; at < needle.size();) {
    auto [cp, len] = decode(needle, at);
    if (len == 0) {
      sqlite3_result_null(context);
      return;
    }
    // No stored text holds a NUL; the search's own test drops it too.
    if (cp != 0) cps.push_back(lower_code_point(cp));
    at += len;
  }
  if (cps.size() < 3) {
    sqlite3_result_null(context);
    return;
  }
  // Trigrams that cover the needle end to end; a few are selective enough, and
  // every one of them must be in a text that holds the needle.
  constexpr std::size_t kMostTrigrams = 8;
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at + 3 <= cps.size() && starts.size() < kMostTrigrams; at += 3) starts.push_back(at);
  if (starts.back() + 3 < cps.size() && starts.size() < kMostTrigrams) starts.push_back(cps.size() - 3);
  std::string query;
  for (std::size_t at : starts) query += (query.empty() ? "" : " AND ") + trigram_alternatives(&cps[at]);
  sqlite3_result_text(context, query.data(), static_cast<int>(query.size()), SQLITE_TRANSIENT);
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
    append_utf8(out, lower_code_point(cp));
    at += len;
  }
  return out;
}

int register_text_functions(sqlite3* db) {
  constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  int rc =
      sqlite3_create_function_v2(db, "unicode_lower", 1, kFlags, nullptr, &unicode_lower, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_create_function_v2(db, "trigram_query", 1, kFlags, nullptr, &trigram_query, nullptr, nullptr, nullptr);
  return rc;
}

}  // namespace quorvane::host::sql
