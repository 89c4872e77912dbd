/*
 * Builds one row per table for an account from the schema SQLite itself reports, so a table added
 * by a later migration gets its row without a change here. insert_fixture_rows walks the tables in
 * name order, and fixture_insert turns each one's columns and references into an INSERT. A child
 * may come before its parent: ids are computed rather than read back, and references are off while
 * inserting. A check at the end throws if one doesn't resolve.
 */
#include "fixture_rows.h"

#include <stdexcept>

namespace schema_test {

// The full-text indexes (virtual tables and the shadow tables SQLite keeps for them) hold
// nothing of their own: their triggers fill them from the tables they index.
std::vector<std::string> user_tables(SchemaDb& db) {
    // The escaped underscore is literal: an index named x_fts also hides x_fts_data, but not a
    // table called x_ftsdata.
    return db.column(
        "SELECT t.name FROM sqlite_master t WHERE t.type = 'table' AND t.name NOT LIKE 'sqlite_%' "
        "AND t.name <> 'schema_migrations' AND NOT EXISTS (SELECT 1 FROM sqlite_master v WHERE v.type = 'table' "
        "AND v.sql LIKE 'CREATE VIRTUAL TABLE%' AND (t.name = v.name OR t.name LIKE v.name || '\\_%' ESCAPE '\\')) "
        "ORDER BY t.name");
}

std::vector<Column> columns_of(SchemaDb& db, const std::string& table) {
    std::vector<Column> columns;
    // pk is the column's position in the key (1, 2 and so on), so comparing with "0" marks each
    // column of a composite key.
    for (auto& row : db.rows("SELECT name, type, \"notnull\", dflt_value IS NOT NULL, pk FROM pragma_table_info(" +
                             quoted(table) + ")")) {
        columns.push_back({row[0], row[1], row[2] == "1", row[3] == "1", row[4] != "0"});
    }
    return columns;
}

std::vector<ForeignKey> foreign_keys_of(SchemaDb& db, const std::string& table) {
    std::vector<ForeignKey> keys;
    for (auto& row : db.rows("SELECT \"from\", \"table\" FROM pragma_foreign_key_list(" + quoted(table) + ")"))
        keys.push_back({row[0], row[1]});
    return keys;
}

// The same inputs give the same id, so a child can name its parent's row before that row exists:
// u1 and printers give u1_printers.
std::string fixture_id(const std::string& user_id, const std::string& table) { return user_id + "_" + table; }

namespace {

std::string plain_value(const std::string& type, const std::string& user_id) {
    if (type.find("INT") != std::string::npos || type.find("BOOL") != std::string::npos) return "1";
    if (type.find("REAL") != std::string::npos) return "1.0";
    return quoted(user_id);
}

// The order of the branches matters: a reference wins over the primary key, so a key column that
// is also a reference gets the parent's id. Optional references are filled too, which gives
// deletes a link to follow. OR IGNORE skips a row that would break a unique rule.
std::string fixture_insert(SchemaDb& db, const std::string& table, const std::string& user_id) {
    const auto keys = foreign_keys_of(db, table);
    std::string names;
    std::string values;
    for (const auto& column : columns_of(db, table)) {
        std::string value;
        std::string parent;
        for (const auto& key : keys)
            if (key.from == column.name) parent = key.parent;
        if (column.name == "user_id" || parent == "users") {
            value = quoted(user_id);
        } else if (!parent.empty()) {
            value = quoted(fixture_id(user_id, parent));
        } else if (column.primary_key) {
            if (column.type.find("INT") != std::string::npos) continue;  // auto-numbered
            value = quoted(fixture_id(user_id, table));
        } else if (column.not_null && !column.has_default) {
            value = plain_value(column.type, user_id);
        } else {
            continue;
        }
        names += (names.empty() ? "" : ", ") + ("\"" + column.name + "\"");
        values += (values.empty() ? "" : ", ") + value;
    }
    // SQLite accepts no empty column list, so a table with nothing to fill needs this form.
    if (names.empty()) return "INSERT OR IGNORE INTO \"" + table + "\" DEFAULT VALUES";
    return "INSERT OR IGNORE INTO \"" + table + "\" (" + names + ") VALUES (" + values + ")";
}

}  // namespace

void insert_fixture_rows(SchemaDb& db, const std::string& user_id) {
    db.exec("PRAGMA foreign_keys = OFF; PRAGMA ignore_check_constraints = ON;");
    db.exec("INSERT INTO users (id, username, password_hash) VALUES (" + quoted(user_id) + ", " +
            quoted("fixture-" + user_id) + ", 'hash')");
    for (const auto& table : user_tables(db)) {
        if (table == "users") continue;
        db.exec(fixture_insert(db, table, user_id));
    }
    // Turning references back on doesn't examine rows already stored, hence the explicit check
    // that follows.
    db.exec("PRAGMA ignore_check_constraints = OFF; PRAGMA foreign_keys = ON;");
    auto dangling = db.rows("SELECT \"table\", parent FROM pragma_foreign_key_check");
    if (!dangling.empty())
        throw std::runtime_error("fixture reference from " + dangling[0][0] + " to " + dangling[0][1] +
                                 " does not resolve");
}

}  // namespace schema_test
