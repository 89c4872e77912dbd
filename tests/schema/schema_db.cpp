/*
 * Gives the schema tests a real SQLite database in a temporary directory of its own, plus helpers
 * that run SQL and hand results back as text. Construction prepares the connection, after which
 * apply_range feeds each migration text through apply into try_exec, inside one transaction per
 * version. Reading goes through rows, on which column, text, count and object_names are built.
 * Failures surface as exceptions, except in try_exec, which returns the message so that callers
 * can expect a refusal.
 */
#include "schema_db.h"

#include "host/sql/text_collation.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace schema_test {

namespace fs = std::filesystem;

namespace {

const char* const kMigrationNames[kLastVersion] = {
    "0001_full_schema.sql",
    "0002_modules_036_054_delta.sql",
    "0003_runtime_fail_schema_fixes.sql",
    "0004_late_registered_schema_059_064.sql",
    "0005_integrations_config_service_name.sql",
    "0006_interface_appended_schema.sql",
    "0007_pages_appended_schema.sql",
};

// SQL NULL has no text pointer and becomes the marker "<null>". SchemaDb::text compares against
// exactly this spelling, so change both together.
std::string cell(sqlite3_stmt* stmt, int col) {
    const unsigned char* value = sqlite3_column_text(stmt, col);
    return value ? reinterpret_cast<const char*>(value) : std::string("<null>");
}

}  // namespace

fs::path migration_file(int version) {
    // Versions count from 1 and the array from 0, so version 7 reads index 6. The check must come
    // before the indexing.
    if (version < 1 || version > kLastVersion) throw std::out_of_range("no such migration version");
    return fs::path(QV_MIGRATIONS_DIR) / kMigrationNames[version - 1];
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> expected_names(const std::string& kind, const std::string& suffix) {
    std::vector<std::string> names;
    const std::string tail = "_" + kind + "_" + suffix + ".txt";
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(QV_EXPECTED_DIR)) {
        const std::string name = entry.path().filename().string();
        // The strict size test demands at least one character before the tail, and it also keeps
        // the unsigned subtraction from wrapping on short names. With kind "table" and suffix
        // "all", the tail is "_table_all.txt".
        if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
            files.push_back(entry.path());
    }
    // Directory iteration has no defined order, so sorting makes the joined list the same on each
    // run. Within a file the names keep their line order, and repeats stay in.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::istringstream in(read_file(file));
        std::string line;
        while (std::getline(in, line)) {
            while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
            // Trailing blanks are already gone, so a line of spaces counts as empty. Leading
            // blanks are kept, so "#" marks a comment only in the first column.
            if (line.empty() || line[0] == '#') continue;
            names.push_back(line);
        }
    }
    return names;
}

// Doubles each single quote, as SQL requires inside a literal: it's becomes 'it''s'.
std::string quoted(const std::string& value) {
    std::string out = "'";
    for (char c : value) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

SchemaDb::SchemaDb() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvane-schema-XXXXXX";
    // mkdtemp replaces the X characters in place, so the pattern must be a writable string, and
    // dir_ can be set only after the call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    const fs::path file = dir_ / "quorvane.db";
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + file.string());
    // The migrations index text in the languages' collations, as the host's connections hold them.
    if (quorvane::host::sql::register_text_collations(db_, &sqlite3_create_collation_v2) != SQLITE_OK)
        throw std::runtime_error("cannot register the text collations");
    // SQLite ignores a change of foreign_keys inside a transaction, so this has to run before
    // apply issues its BEGIN. The setting belongs to the connection, not to the file.
    exec("PRAGMA foreign_keys = ON; PRAGMA recursive_triggers = OFF;");
}

SchemaDb::~SchemaDb() {
    // The connection is closed before its directory is deleted. The error_code overload keeps a
    // failed deletion from throwing out of the destructor.
    sqlite3_close_v2(db_);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

// SQLite compiles one statement per prepare call and reports where the next begins, so the loop
// moves tail forward until the text is used up. Statements that finished before an error keep
// their effect unless the caller rolls back.
std::optional<std::string> SchemaDb::try_exec(const std::string& sql) {
    const char* tail = sql.c_str();
    const char* const end = tail + sql.size();
    while (tail < end) {
        sqlite3_stmt* stmt = nullptr;
        const char* next = nullptr;
        if (sqlite3_prepare_v2(db_, tail, static_cast<int>(end - tail), &stmt, &next) != SQLITE_OK)
            return std::string(sqlite3_errmsg(db_));
        tail = next;
        if (!stmt) continue;  // only whitespace or comments were left
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {}
        if (rc != SQLITE_DONE) {
            // The message is copied before finalize, because later calls on the connection may
            // overwrite SQLite's buffer.
            std::string message = sqlite3_errmsg(db_);
            sqlite3_finalize(stmt);
            return message;
        }
        sqlite3_finalize(stmt);
    }
    return std::nullopt;
}

void SchemaDb::exec(const std::string& sql) {
    if (auto error = try_exec(sql)) throw std::runtime_error(*error + "\n  in: " + sql.substr(0, 200));
}

void SchemaDb::apply(int version) {
    exec("BEGIN");
    if (auto error = try_exec(read_file(migration_file(version)))) {
        // The rollback goes through try_exec with its result dropped, so that a failing ROLLBACK
        // cannot replace the migration's own error.
        try_exec("ROLLBACK");
        throw std::runtime_error("while executing migration " + std::to_string(version) + ": " + *error);
    }
    exec("COMMIT");
}

void SchemaDb::apply_range(int first, int last) {
    for (int version = first; version <= last; ++version) apply(version);
}

// Runs only the first statement of the text, since the position of any remainder is not requested.
// The step code is checked after the loop, so an error halfway through throws instead of returning
// a partial list.
std::vector<std::vector<std::string>> SchemaDb::rows(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + "\n  in: " + sql);
    std::vector<std::vector<std::string>> result;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) row.push_back(cell(stmt, i));
        result.push_back(std::move(row));
    }
    std::string message = sqlite3_errmsg(db_);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) throw std::runtime_error(message + "\n  in: " + sql);
    return result;
}

std::vector<std::string> SchemaDb::column(const std::string& sql) {
    std::vector<std::string> values;
    for (auto& row : rows(sql)) values.push_back(row.at(0));
    return values;
}

std::optional<std::string> SchemaDb::text(const std::string& sql) {
    auto result = rows(sql);
    // No row at all and a NULL in the first cell both give nullopt; callers cannot tell them
    // apart.
    if (result.empty() || result[0][0] == "<null>") return std::nullopt;
    return result[0][0];
}

std::int64_t SchemaDb::count(const std::string& sql) {
    auto value = text(sql);
    if (!value) throw std::runtime_error("no value from: " + sql);
    return std::stoll(*value);
}

std::vector<std::string> SchemaDb::object_names(const std::string& type) {
    // Sorting by name makes the result independent of the order in which the migrations create the
    // objects.
    return column("SELECT name FROM sqlite_master WHERE type = " + quoted(type) +
                  " AND name NOT LIKE 'sqlite_%' AND name <> 'schema_migrations' ORDER BY name");
}

}  // namespace schema_test
