#pragma once
#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace quorvane::host::sql {

// Binds one page value to parameter `index` (1-based): whole numbers as
// integers, other numbers as reals, texts as text, true/false as 1/0, null as
// NULL, arrays and objects as their JSON text. Returns the SQLite result code.
int bind_json(sqlite3_stmt* stmt, int index, const nlohmann::json& value);

// One column of the current row as JSON: INTEGER as a whole number, REAL as a
// number, TEXT as text, NULL as null, BLOB as an array of byte values.
nlohmann::ordered_json column_json(sqlite3_stmt* stmt, int column);

// The text with every byte sequence that is not UTF-8 replaced by U+FFFD, so
// stored bytes can always be sent to the page.
std::string valid_utf8(std::string_view text);

}  // namespace quorvane::host::sql
