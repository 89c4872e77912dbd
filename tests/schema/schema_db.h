// A temporary database file with the migration texts applied the way the SQL facility does it.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace schema_test {

inline constexpr int kLastVersion = 7;

// Path of the migration text of a version (1..kLastVersion).
std::filesystem::path migration_file(int version);
std::string read_file(const std::filesystem::path& path);

// Every name listed in expected/<half>_<kind>_<suffix>.txt for all halves present; "#" starts a
// comment line. Missing files count as empty lists.
std::vector<std::string> expected_names(const std::string& kind, const std::string& suffix);

class SchemaDb {
public:
    SchemaDb();
    ~SchemaDb();
    SchemaDb(const SchemaDb&) = delete;
    SchemaDb& operator=(const SchemaDb&) = delete;

    sqlite3* handle() const { return db_; }

    // Applies one version in its own transaction; throws with the database error on failure.
    void apply(int version);
    void apply_range(int first, int last);

    // Runs every statement of a text in order (throws on the first error).
    void exec(const std::string& sql);
    // Runs a text and returns the error message, or nothing when it succeeded.
    std::optional<std::string> try_exec(const std::string& sql);

    std::int64_t count(const std::string& sql);
    std::optional<std::string> text(const std::string& sql);
    std::vector<std::string> column(const std::string& sql);
    std::vector<std::vector<std::string>> rows(const std::string& sql);

    // Names of schema objects of one type, leaving out SQLite's own and the bookkeeping table.
    std::vector<std::string> object_names(const std::string& type);

private:
    std::filesystem::path dir_;
    sqlite3* db_ = nullptr;
};

// Quotes a text as an SQL string literal.
std::string quoted(const std::string& value);

}  // namespace schema_test
