/*
 * Writes a new database's finished schema as one text and makes a database from it without running
 * the migrations. Writing runs them all in a reference database, then puts out a checksum line a
 * version, a line for each cell that holds the moment of that run, and the raw image. Applying
 * parses this, matches the versions against the first migrations, rebuilds the image in memory
 * with fresh times and bookkeeping rows, and only then copies it into the target. Where the
 * baseline does not fit or the copy fails, the answer is 0 and the caller applies the migrations
 * from the first.
 */
#include "host/sql/schema_baseline.h"

#include "host/sql/reference_database.h"
#include "host/sql/sql_error.h"
#include "host/sql/statement_runner.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>

namespace quorvane::host::sql {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// A baseline's head: a line a version it stands for, a line a moment to make
// again, then the file's image after kImageLine.
constexpr std::string_view kVersionLine = "-- version ";
constexpr std::string_view kTimeLine = "-- now ";
constexpr std::string_view kImageLine = "-- image";

// Two lowercase digits a byte, high half first: 0xa7 gives "a7", and a whole checksum 96
// characters. checksum_of() takes back exactly this form and refuses capitals.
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

// The start is cut to the whole second because CURRENT_TIMESTAMP stores whole seconds: a row
// written at 12:00:05.7 reads 12:00:05, which would fall before a start of 12:00:05.6. The end
// gets a second of margin instead.
double julian_day_now(bool rounded_down) {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const double seconds = rounded_down
                             ? static_cast<double>(std::chrono::duration_cast<std::chrono::seconds>(since).count())
                             : std::chrono::duration<double>(since).count() + 1;
  // Days since the Unix epoch plus that epoch's own julian day: 43200 seconds give 0.5 + 2440587.5
  // = 2440588.
  return seconds / 86400.0 + 2440587.5;
}

// A default that writes the moment of the insert.
bool writes_the_time(const ordered_json& default_value) {
  // A column without a default has null here.
  if (!default_value.is_string()) return false;
  std::string text = default_value.get<std::string>();
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text.find("'NOW'") != std::string::npos || text.find("CURRENT_") != std::string::npos;
}

// A value a column's default wrote as the migrations ran (its moment), which
// a new file takes again when it is made.
struct TimedCell {
  std::string table;
  std::int64_t rowid;
  std::string column;
  std::string default_value;
};

// Finds the cells in two steps: first the columns whose default writes the time, then their rows
// whose value lies in the window of the run. A fixed time that a migration inserted itself stays
// as it is when it lies outside the window.
std::vector<TimedCell> timed_cells(Connection& conn, const Window& window) {
  std::vector<TimedCell> out;
  const auto columns = select_rows(conn,
                                   "SELECT l.name AS tbl, l.wr, c.name, c.dflt_value FROM pragma_table_list l "
                                   "JOIN pragma_table_xinfo(l.name) c WHERE l.schema = 'main' AND l.type = 'table' "
                                   "AND l.name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY l.name, c.cid");
  for (const auto& column : columns) {
    if (!writes_the_time(column["dflt_value"])) continue;
    const std::string table = column["tbl"].get<std::string>(), name = column["name"].get<std::string>();
    const std::string cell = quoted_name(name);
    // A table made WITHOUT ROWID has no such column to name, so NULL stands in and the query still
    // compiles; it matters only if a row matches. The date() comparison is for defaults that store
    // a bare date: julianday() reads that as midnight, which is usually before the window opens.
    const auto rows = select_rows(conn,
                                  "SELECT " + std::string(column["wr"] == 1 ? "NULL" : "rowid") + " AS id FROM " +
                                      quoted_name(table) + " WHERE typeof(" + cell + ") = 'text' AND (julianday(" +
                                      cell + ") BETWEEN ?1 AND ?2 OR " + cell + " IN (date(?1), date(?2)))",
                                  json::array({window.from, window.to}));
    for (const auto& row : rows) {
      if (!row["id"].is_number_integer())
        throw SqlError("the table " + table + " has no rowid to find its times again by");
      out.push_back({table, row["id"].get<std::int64_t>(), name, column["dflt_value"].get<std::string>()});
    }
  }
  return out;
}

// The file's bytes as SQLite keeps them in memory.
std::string image_of(Connection& conn) {
  sqlite3_int64 size = 0;
  // Without flags SQLite hands out a copy of its own allocation, which sqlite3_free must release.
  unsigned char* bytes = sqlite3_serialize(conn.get(), "main", &size, 0);
  if (!bytes) throw SqlError("the database cannot be written out: " + conn.error_text(SQLITE_NOMEM));
  std::string out(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
  sqlite3_free(bytes);
  return out;
}

struct Parsed {
  std::vector<BaselineVersion> versions;
  std::vector<TimedCell> cells;
  std::string_view image;
};

// The lines of the head, then the image; nothing when the text is not a baseline.
std::optional<Parsed> parse(std::string_view baseline) {
  Parsed out;
  while (true) {
    const size_t end = baseline.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = baseline.substr(0, end);
    baseline.remove_prefix(end + 1);
    // The loop has to stop here: what follows is binary and may hold line breaks of its own.
    if (line == kImageLine) break;
    if (line.substr(0, kVersionLine.size()) == kVersionLine) {
      const std::string_view rest = line.substr(kVersionLine.size());
      const size_t blank = rest.find(' ');
      if (blank == std::string_view::npos || blank == 0) return std::nullopt;
      std::int64_t version = 0;
      for (char c : rest.substr(0, blank)) {
        if (c < '0' || c > '9') return std::nullopt;
        version = version * 10 + (c - '0');
      }
      const auto sum = checksum_of(rest.substr(blank + 1));
      if (!sum) return std::nullopt;
      out.versions.push_back({version, *sum});
    } else if (line.substr(0, kTimeLine.size()) == kTimeLine) {
      // With exceptions off, bad JSON comes back as a discarded value, which is no array and so
      // fails the test below.
      const auto cell = json::parse(line.substr(kTimeLine.size()), nullptr, false);
      if (!cell.is_array() || cell.size() != 4 || !cell[0].is_string() || !cell[1].is_number_integer() ||
          !cell[2].is_string() || !cell[3].is_string())
        return std::nullopt;
      out.cells.push_back({cell[0].get<std::string>(), cell[1].get<std::int64_t>(), cell[2].get<std::string>(),
                           cell[3].get<std::string>()});
    } else {
      return std::nullopt;
    }
  }
  if (out.versions.empty()) return std::nullopt;
  // Only a view: the caller's text must outlive the parsed result.
  out.image = baseline;
  return out;
}

// The image, with its moments made now and the bookkeeping of its versions,
// in a database in memory of its own.
std::unique_ptr<Connection> made_now(const Parsed& parsed, const std::vector<Migration>& ordered) {
  auto made = std::make_unique<Connection>(":memory:");
  // Taking in an image attaches it in place of the empty database, which the
  // authorizer refuses to a page; this connection runs only our own statements.
  sqlite3_set_authorizer(made->get(), nullptr, nullptr);
  // The buffer must come from SQLite's allocator, since FREEONCLOSE passes it to SQLite, which
  // frees it even when sqlite3_deserialize fails. RESIZEABLE lets it grow when the inserts below
  // need more pages than the image has.
  auto* bytes = static_cast<unsigned char*>(sqlite3_malloc64(parsed.image.size()));
  if (!bytes) throw SqlError("no memory for the schema of a new database");
  std::memcpy(bytes, parsed.image.data(), parsed.image.size());
  const int rc = sqlite3_deserialize(made->get(), "main", bytes, static_cast<sqlite3_int64>(parsed.image.size()),
                                     static_cast<sqlite3_int64>(parsed.image.size()),
                                     SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
  if (rc != SQLITE_OK) throw SqlError(made->error_text(rc));
  run_script(*made, "BEGIN");
  // The default is SQL text, not a value, so it is put into the statement as an expression and
  // evaluated again; binding it would store the words themselves.
  for (const auto& cell : parsed.cells)
    run_statements(*made,
                   "UPDATE " + quoted_name(cell.table) + " SET " + quoted_name(cell.column) + " = (" +
                       cell.default_value + ") WHERE rowid = ?",
                   json::array({cell.rowid}), nullptr);
  // The head carries no descriptions, so they come from the migrations. installed_on is left to
  // its default, and -1 stands until the time of the run is known.
  for (size_t i = 0; i < parsed.versions.size(); ++i)
    run_statements(
        *made,
        "INSERT INTO schema_migrations (version, description, success, checksum, execution_time) "
        "VALUES (?, ?, TRUE, ?, -1)",
        json::array({ordered[i].version, ordered[i].description,
                     json::binary({parsed.versions[i].checksum.begin(), parsed.versions[i].checksum.end()})}),
        nullptr);
  run_script(*made, "COMMIT");
  return made;
}

// Copies every page of `from` into `to`, in one transaction of `to`.
void copy_pages(Connection& from, Connection& to) {
  sqlite3_backup* backup = sqlite3_backup_init(to.get(), "main", from.get(), "main");
  if (!backup) throw SqlError(to.error_text(sqlite3_errcode(to.get())));
  // -1 copies all pages in a single step.
  const int step = sqlite3_backup_step(backup, -1);
  // Finish comes before either result is tested, because it releases the backup and must run after
  // a failed step too.
  const int finish = sqlite3_backup_finish(backup);
  if (step != SQLITE_DONE) throw SqlError(to.error_text(step));
  if (finish != SQLITE_OK) throw SqlError(to.error_text(finish));
}

}  // namespace

std::string write_schema_baseline(const std::vector<Migration>& ordered) {
  // The window opens before the migrations run and closes right after, so the times their defaults
  // write fall inside it.
  Window window{julian_day_now(true), 0};
  ReferenceDatabase reference(ordered, ordered.size());
  window.to = julian_day_now(false);
  Connection& conn = reference.connection();
  std::string out;
  for (const auto& m : ordered)
    out += std::string(kVersionLine) + std::to_string(m.version) + " " + hex_of(migration_checksum(m.sql)) + "\n";
  for (const auto& cell : timed_cells(conn, window))
    out +=
        std::string(kTimeLine) + json::array({cell.table, cell.rowid, cell.column, cell.default_value}).dump() + "\n";
  out += std::string(kImageLine) + "\n";
  return out + image_of(conn);
}

std::vector<BaselineVersion> baseline_versions(std::string_view baseline) {
  auto parsed = parse(baseline);
  return parsed ? parsed->versions : std::vector<BaselineVersion>{};
}

// Answers how many leading migrations are now in place, which is the index apply_migrations() goes
// on from: a baseline of 3 versions against 5 migrations gives 3, and the last two are applied one
// by one.
size_t apply_schema_baseline(Connection& conn, const std::vector<Migration>& ordered, std::string_view baseline) {
  const auto parsed = parse(baseline);
  if (!parsed || parsed->versions.size() > ordered.size()) return 0;
  const auto& versions = parsed->versions;
  // One changed text or version number among these makes the whole baseline unusable, as its image
  // cannot be split by version.
  for (size_t i = 0; i < versions.size(); ++i) {
    const Checksum sum = migration_checksum(ordered[i].sql);
    if (versions[i].version != ordered[i].version ||
        std::memcmp(versions[i].checksum.data(), sum.data(), sum.size()) != 0)
      return 0;
  }
  // The copy replaces the whole content, so the target may hold nothing but the bookkeeping table.
  // Testing tbl_name rather than name lets that table's own index pass as well.
  if (!select_rows(conn, "SELECT 1 FROM sqlite_schema WHERE tbl_name <> 'schema_migrations' LIMIT 1").empty()) return 0;

  const auto started = std::chrono::steady_clock::now();
  try {
    // The database in memory is complete before the first page reaches `conn`, so an error in
    // making it leaves the target untouched.
    copy_pages(*made_now(*parsed, ordered), conn);
  } catch (const SqlError&) {
    // The copy is one transaction: a failed one leaves the file as it was.
    return 0;
  }
  // The versions were applied together: each row holds the time of that one run.
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started).count();
  // The versions ascend, so the last one bounds exactly the rows the baseline made.
  run_statements(conn, "UPDATE schema_migrations SET execution_time = ? WHERE version <= ?",
                 json::array({static_cast<std::int64_t>(elapsed), versions.back().version}), nullptr);
  return versions.size();
}

}  // namespace quorvane::host::sql
