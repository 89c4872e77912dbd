/*
 * Carries values between JSON and SQLite in both directions. Binding picks the SQLite type from
 * the JSON value's own type, and reading picks the JSON type from the type stored in the column.
 * Text read back passes through the UTF-8 repair, because SQLite does not check the encoding of
 * stored text.
 */
#include "host/sql/sql_json.h"

#include <cstdint>
#include <limits>

namespace quorvane::host::sql {

int bind_json(sqlite3_stmt* stmt, int index, const nlohmann::json& value) {
  using T = nlohmann::json::value_t;
  switch (value.type()) {
    case T::null:
    case T::discarded: return sqlite3_bind_null(stmt, index);
    case T::boolean: return sqlite3_bind_int64(stmt, index, value.get<bool>() ? 1 : 0);
    case T::number_integer: return sqlite3_bind_int64(stmt, index, value.get<std::int64_t>());
    case T::number_unsigned: {
      auto u = value.get<std::uint64_t>();
      // SQLite integers are signed 64-bit: 9223372036854775807 still binds as an integer, while
      // 9223372036854775808 becomes a real and larger values may lose low digits.
      if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return sqlite3_bind_int64(stmt, index, static_cast<std::int64_t>(u));
      return sqlite3_bind_double(stmt, index, static_cast<double>(u));
    }
    case T::number_float: return sqlite3_bind_double(stmt, index, value.get<double>());
    case T::string: {
      const auto& s = value.get_ref<const std::string&>();
      return sqlite3_bind_text64(stmt, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    case T::binary: {
      const auto& b = value.get_binary();
      return sqlite3_bind_blob64(stmt, index, b.data(), b.size(), SQLITE_TRANSIENT);
    }
    case T::array:
    case T::object: {
      // With the replace handler, dump substitutes invalid UTF-8 inside nested strings instead of
      // throwing. The text is local, so SQLITE_TRANSIENT must make SQLite copy it before this
      // returns.
      std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      return sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
  }
  return sqlite3_bind_null(stmt, index);
}

nlohmann::ordered_json column_json(sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt, column);
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      // The byte count is asked for after the text pointer, so it measures the UTF-8 form and
      // keeps embedded NULs.
      return valid_utf8(std::string_view(p ? p : "", sqlite3_column_bytes(stmt, column)));
    }
    case SQLITE_BLOB: {
      const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(stmt, column));
      // An empty blob comes back as a null pointer with length 0, so the loop never reads it and
      // the result is [].
      int n = sqlite3_column_bytes(stmt, column);
      auto bytes = nlohmann::ordered_json::array();
      for (int i = 0; i < n; ++i) bytes.push_back(p[i]);
      return bytes;
    }
    default: return nullptr;
  }
}

std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    auto c = static_cast<unsigned char>(text[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    // The length check comes before any continuation byte is read. Lead bytes C0 and C1 could only
    // encode values below 0x80, which need one byte.
    bool ok = len > 0 && i + len <= text.size() && !(len == 2 && c < 0xc2);
    for (size_t k = 1; ok && k < len; ++k) ok = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
    if (ok && len >= 3) {
      std::uint32_t cp = len == 3 ? c & 0x0f : c & 0x07;
      for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f);
      // Refuses overlong forms, surrogates and values past U+10FFFF: E0 80 AF decodes to 0x2F,
      // below 0x800, so it fails.
      ok = (len == 3 ? cp >= 0x800 && (cp < 0xd800 || cp > 0xdfff) : cp >= 0x10000 && cp <= 0x10ffff);
    }
    if (ok) {
      out.append(text.substr(i, len));
      i += len;
    } else {
      out += "\xef\xbf\xbd";
      // Only one byte is skipped, so a valid character right after a broken lead survives; a text
      // ending in E2 82 yields two replacements.
      ++i;
    }
  }
  return out;
}

}  // namespace quorvane::host::sql
