#include "host/sql/restore_check.h"

#include "host/sql/migrator.h"
#include "host/sql/reference_database.h"
#include "host/sql/sql_error.h"
#include "host/sql/statement_runner.h"

#include <algorithm>
#include <map>

namespace quorvane::host::sql {

namespace {

constexpr const char* kNotOurs = "the file is not a backup of this application: ";

std::string text(const nlohmann::ordered_json& v) { return v.is_string() ? v.get<std::string>() : std::string(); }

struct SchemaObject {
  std::string type;
  std::string name;
  std::string table;
  std::string sql;
  bool operator==(const SchemaObject&) const = default;
};

// Every object of the schema in the order the file made them, with its text
// exactly as written: a blank can end a comment or sit in a literal, so no
// difference in the text is only one of layout.
std::vector<SchemaObject> schema_of(Connection& conn) {
  std::vector<SchemaObject> out;
  for (const auto& row : select_rows(conn, "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY rowid"))
    out.push_back({text(row["type"]), text(row["name"]), text(row["tbl_name"]), text(row["sql"])});
  return out;
}

std::string bytes_of(const nlohmann::ordered_json& blob) {
  std::string out;
  if (blob.is_array())
    for (const auto& b : blob) out += static_cast<char>(b.get<int>());
  return out;
}

void check_integrity(Connection& conn) {
  const auto rows = select_rows(conn, "PRAGMA integrity_check(1)");
  const std::string first = rows.empty() ? std::string("no answer") : text(rows[0].begin().value());
  if (first != "ok") throw SqlError("the file is damaged: " + first);
}

// The number of migrations the file has, after checking that they are this
// application's first ones, each applied whole.
size_t applied_version_count(Connection& conn, const std::vector<Migration>& migrations) {
  if (select_rows(conn, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = 'schema_migrations'").empty())
    throw SqlError(std::string(kNotOurs) + "it has no record of this application's migrations");
  const auto applied = select_rows(conn, "SELECT version, success, checksum FROM schema_migrations ORDER BY version");
  size_t count = 0;
  for (const auto& row : applied) {
    const std::string version = row["version"].dump();
    if (count >= migrations.size())
      throw SqlError("the file comes from a newer version of this application (it has migration " + version + ")");
    const Migration& expected = migrations[count];
    if (!row["version"].is_number_integer() || row["version"].get<std::int64_t>() != expected.version)
      throw SqlError(std::string(kNotOurs) + "its migration " + version + " is not the next of this application's");
    if (row["success"] != 1) throw SqlError("the file's migration " + version + " was left half applied");
    const Checksum sum = migration_checksum(expected.sql);
    if (bytes_of(row["checksum"]) != std::string(sum.begin(), sum.end()))
      // The numbering is this application's: another build made the file
      // (one with another text of a version not yet released), or the
      // bookkeeping was edited.
      throw SqlError("the file's schema version " + version + " is not this build's: its migration " + version +
                     " differs from this application's");
    ++count;
  }
  return count;
}

// The objects of `reference`, and apart those of the statements the
// interface runs itself, which `reference` then holds too.
std::vector<SchemaObject> reference_schema(ReferenceDatabase& reference,
                                           const std::vector<std::string>& runtime_objects,
                                           std::vector<SchemaObject>& runtime_only) {
  auto made = schema_of(reference.connection());
  for (const auto& statement : runtime_objects) run_script(reference.connection(), statement);
  auto all = schema_of(reference.connection());
  runtime_only.assign(all.begin() + static_cast<std::ptrdiff_t>(made.size()), all.end());
  return made;
}

std::string described(const SchemaObject& o) { return o.type + " \"" + o.name + "\""; }

void check_schema(Connection& conn, ReferenceDatabase& reference, std::int64_t version,
                  const std::vector<std::string>& runtime_objects) {
  std::vector<SchemaObject> runtime_only;
  const auto expected = reference_schema(reference, runtime_objects, runtime_only);
  std::map<std::string, const SchemaObject*> by_name;
  for (const auto& o : expected) by_name[o.name] = &o;
  for (const auto& o : runtime_only) by_name[o.name] = &o;

  const auto found = schema_of(conn);
  for (const auto& o : found) {
    auto it = by_name.find(o.name);
    if (it == by_name.end())
      throw SqlError("the file holds " + described(o) + ", which this application does not make");
    if (!(*it->second == o))
      throw SqlError("the file's " + described(o) + " differs from the one this application makes");
  }
  for (const auto& o : expected) {
    bool present = std::any_of(found.begin(), found.end(), [&](const SchemaObject& f) { return f.name == o.name; });
    if (!present)
      throw SqlError("the file lacks " + described(o) + ", which this application's database version " +
                     std::to_string(version) + " has");
  }
}

}  // namespace

std::unique_ptr<ReferenceDatabase> check_restorable(Connection& conn, const std::vector<Migration>& migrations,
                                                    const std::vector<std::string>& runtime_objects) {
  std::vector<Migration> ordered = migrations;
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Migration& a, const Migration& b) { return a.version < b.version; });
  // The file's schema is this application's before anything of it runs: the
  // integrity check evaluates the CHECK constraints it finds.
  const size_t count = applied_version_count(conn, ordered);
  if (count == 0) throw SqlError(std::string(kNotOurs) + "none of this application's migrations ran on it");
  auto reference = std::make_unique<ReferenceDatabase>(ordered, count);
  check_schema(conn, *reference, ordered[count - 1].version, runtime_objects);
  check_integrity(conn);
  const auto accounts = select_rows(conn, "SELECT COUNT(*) AS n FROM users");
  if (accounts.empty() || accounts[0]["n"] == 0) throw SqlError("the file holds no account: nobody could sign in");
  return reference;
}

}  // namespace quorvane::host::sql
