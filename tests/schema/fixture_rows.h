// One generic row per table, owned by one account, for tests that follow deletes across the schema.
#pragma once

#include "schema_db.h"

#include <string>
#include <vector>

namespace schema_test {

struct Column {
    std::string name;
    std::string type;
    bool not_null = false;
    bool has_default = false;
    bool primary_key = false;
};

struct ForeignKey {
    std::string from;
    std::string parent;
};

std::vector<std::string> user_tables(SchemaDb& db);
std::vector<Column> columns_of(SchemaDb& db, const std::string& table);
std::vector<ForeignKey> foreign_keys_of(SchemaDb& db, const std::string& table);

// Id the fixture row of a table gets in its text primary key.
std::string fixture_id(const std::string& user_id, const std::string& table);

// Inserts one row into every table: user_id and references to users hold `user_id`, every other
// declared reference points at the fixture row of its parent, other required columns get a
// plain value of their type (texts hold the account id, so unique columns differ per account). CHECK lists are not consulted (checks are off while inserting);
// afterwards every declared reference must resolve.
void insert_fixture_rows(SchemaDb& db, const std::string& user_id);

}  // namespace schema_test
