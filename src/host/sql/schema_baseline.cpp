#include "host/sql/schema_baseline.h"

#include "host/sql/reference_database.h"
#include "host/sql/sql_error.h"
#include "host/sql/statement_runner.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <optional>

namespace quorvane::host::sql {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr std::string_view kVersionLine = "-- version ";

std::string hex_of(const Checksum& sum) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : sum) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::optional<Checksum> checksum_of(std::string_view hex) {
  Checksum out{};
  if (hex.size() != out.size() * 2) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  for (size_t i = 0; i < out.size(); ++i) {
    const int high = digit(hex[2 * i]), low = digit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return out;
}

// The moments between which the migrations ran, as SQLite's julian days.
struct Window {
  double from, to;
};

double julian_day_now(bool rounded_down) {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const double seconds = rounded_down
                             ? static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(since).count())
                             : std::chrono::duration<double>(since).count() + 1;
  return seconds / 86400.0 + 2440587.5;
}

// A default that writes the moment of the insert.
bool writes_the_time(const ordered_json& default_value) {
  if (!default_value.is_string()) return false;
  std::string text = default_value.get<std::string>();
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text.find("'NOW'") != std::string::npos || text.find("CURRENT_") != std::string::npos;
}

// The rows of `table` as INSERT statements in SQLite's own literals (which
// read back as the same values, reals included), with each row's rowid. A
// time the migrations wrote as they ran is left to the column's default, so
// that a new file holds the moment it was made, not the build's.
void write_rows(Connection& conn, const std::string& table, bool without_rowid, const Window& window,
                std::string& out) {
  struct Column {
    std::string name;
    bool timed;
  };
  std::vector<Column> columns;
  std::string select = "SELECT ";
  if (!without_rowid) {
    columns.push_back({"rowid", false});
    select += "quote(rowid)";
  }
  for (const auto& row :
       select_rows(conn, "SELECT name, dflt_value FROM pragma_table_xinfo(?) WHERE hidden = 0 ORDER BY cid",
                   json::array({table}))) {
    Column column{quoted_name(row["name"].get<std::string>()), writes_the_time(row["dflt_value"])};
    select += std::string(columns.empty() ? "" : ", ") + "quote(" + column.name + ")";
    if (column.timed)
      select += ", typeof(" + column.name + ") = 'text' AND (julianday(" + column.name + ") BETWEEN ?1 AND ?2 OR " +
                column.name + " IN (date(?1), date(?2)))";
    columns.push_back(std::move(column));
  }
  select += " FROM " + quoted_name(table) + (without_rowid ? "" : " ORDER BY rowid");
  auto rows = ordered_json::array();
  const bool timed = std::any_of(columns.begin(), columns.end(), [](const Column& c) { return c.timed; });
  run_statements(conn, select, timed ? json::array({window.from, window.to}) : json::array(), &rows);
  for (const auto& row : rows) {
    std::string names, values;
    auto cell = row.begin();
    for (const auto& column : columns) {
      const std::string value = (cell++).value().get<std::string>();
      const bool now = column.timed && (cell++).value() == 1;
      if (now) continue;
      names += (names.empty() ? "" : ", ") + column.name;
      values += (values.empty() ? "" : ", ") + value;
    }
    out += "INSERT INTO " + quoted_name(table) +
           (names.empty() ? " DEFAULT VALUES" : " (" + names + ") VALUES (" + values + ")") + ";\n";
  }
}

}  // namespace

std::string write_schema_baseline(const std::vector<Migration>& ordered) {
  Window window{julian_day_now(true), 0};
  ReferenceDatabase reference(ordered, ordered.size());
  window.to = julian_day_now(false);
  Connection& conn = reference.connection();
  std::string out;
  for (const auto& m : ordered)
    out += std::string(kVersionLine) + std::to_string(m.version) + " " + hex_of(migration_checksum(m.sql)) + "\n";
  // Checked when the file commits, as the rows come table by table.
  out += "PRAGMA defer_foreign_keys = ON;\n";

  // The tables first (a virtual table makes its storage itself), then their
  // rows, then what reads them: indexes, views and triggers, which therefore
  // fire for none of the rows.
  const auto tables = select_rows(conn,
                                  "SELECT s.name, s.sql, l.type, l.wr FROM sqlite_schema s "
                                  "JOIN pragma_table_list l ON l.schema = 'main' AND l.name = s.name "
                                  "WHERE s.type = 'table' AND s.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                                  "AND s.name <> 'schema_migrations' AND l.type IN ('table', 'virtual') "
                                  "ORDER BY s.rowid");
  for (const auto& t : tables) out += t["sql"].get<std::string>() + ";\n";
  for (const auto& t : tables)
    if (t["type"] == "table") write_rows(conn, t["name"].get<std::string>(), t["wr"] == 1, window, out);
  // AUTOINCREMENT's counters as the migrations left them, not as the rows set them.
  if (!select_rows(conn, "SELECT 1 FROM sqlite_schema WHERE name = 'sqlite_sequence'").empty()) {
    out += "DELETE FROM sqlite_sequence;\n";
    write_rows(conn, "sqlite_sequence", false, window, out);
  }
  for (const auto& o : select_rows(conn,
                                   "SELECT sql FROM sqlite_schema WHERE type IN ('index', 'view', 'trigger') "
                                   "AND sql IS NOT NULL ORDER BY rowid"))
    out += o["sql"].get<std::string>() + ";\n";
  return out;
}

std::vector<BaselineVersion> baseline_versions(std::string_view baseline) {
  std::vector<BaselineVersion> out;
  while (baseline.substr(0, kVersionLine.size()) == kVersionLine) {
    const size_t end = baseline.find('\n');
    const std::string_view line = baseline.substr(
        kVersionLine.size(), end == std::string_view::npos ? std::string_view::npos : end - kVersionLine.size());
    const size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return {};
    std::int64_t version = 0;
    for (char c : line.substr(0, blank)) {
      if (c < '0' || c > '9') return {};
      version = version * 10 + (c - '0');
    }
    const auto sum = checksum_of(line.substr(blank + 1));
    if (!sum) return {};
    out.push_back({version, *sum});
    if (end == std::string_view::npos) break;
    baseline.remove_prefix(end + 1);
  }
  return out;
}

size_t apply_schema_baseline(Connection& conn, const std::vector<Migration>& ordered, std::string_view baseline) {
  const auto versions = baseline_versions(baseline);
  if (versions.empty() || versions.size() > ordered.size()) return 0;
  for (size_t i = 0; i < versions.size(); ++i) {
    const Checksum sum = migration_checksum(ordered[i].sql);
    if (versions[i].version != ordered[i].version ||
        std::memcmp(versions[i].checksum.data(), sum.data(), sum.size()) != 0)
      return 0;
  }
  if (!select_rows(conn, "SELECT 1 FROM sqlite_schema WHERE tbl_name <> 'schema_migrations' LIMIT 1").empty()) return 0;

  const auto started = std::chrono::steady_clock::now();
  try {
    run_script(conn, "BEGIN");
    run_script(conn, baseline);
    for (size_t i = 0; i < versions.size(); ++i)
      run_statements(conn,
                     "INSERT INTO schema_migrations (version, description, success, checksum, execution_time) "
                     "VALUES (?, ?, TRUE, ?, -1)",
                     json::array({ordered[i].version, ordered[i].description,
                                  json::binary({versions[i].checksum.begin(), versions[i].checksum.end()})}),
                     nullptr);
    run_script(conn, "COMMIT");
  } catch (const SqlError&) {
    conn.rollback();
    return 0;
  }
  // The versions were applied together: each row holds the time of that one run.
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count();
  run_statements(conn, "UPDATE schema_migrations SET execution_time = ? WHERE version <= ?",
                 json::array({static_cast<std::int64_t>(elapsed), versions.back().version}), nullptr);
  return versions.size();
}

}  // namespace quorvane::host::sql
