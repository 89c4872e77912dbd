// The languages' collations as a SQLite loadable extension, for the tools that write a
// database with a SQLite of their own (test helpers, bench seeders): the indexes in those
// collations make every writing connection need them. The host registers the same ones on its
// connections and never loads extensions.
#include <sqlite3ext.h>

#include "host/sql/text_collation.h"

SQLITE_EXTENSION_INIT1

extern "C" int sqlite3_extension_init(sqlite3* db, char** /*error*/, const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  // Through the loading SQLite's own table of functions: the tool's library, not the system's.
  return quorvane::host::sql::register_text_collations(db, sqlite3_api->create_collation_v2);
}
