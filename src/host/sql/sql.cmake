# The SQL facility as a library of its own (the facility's tests need no
# window toolkit), with the migration texts of migrations/NNNN_<description>.sql
# embedded byte for byte as builtin_migrations(). Only the files present are
# embedded; adding one re-runs the glob.
file(GLOB QV_SQL_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
file(GLOB QV_MIGRATION_FILES CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/migrations/[0-9][0-9][0-9][0-9]_*.sql ${CMAKE_SOURCE_DIR}/migrations/runtime/*.sql)
set(QV_MIGRATIONS_CPP ${CMAKE_CURRENT_BINARY_DIR}/builtin_migrations.cpp)
add_custom_command(
  OUTPUT ${QV_MIGRATIONS_CPP}
  COMMAND ${CMAKE_COMMAND} -DMIGRATIONS_DIR=${CMAKE_SOURCE_DIR}/migrations
          -DOUTPUT=${QV_MIGRATIONS_CPP} -P ${CMAKE_CURRENT_LIST_DIR}/embed_migrations.cmake
  DEPENDS ${QV_MIGRATION_FILES} ${CMAKE_CURRENT_LIST_DIR}/embed_migrations.cmake
  COMMENT "Embedding the migration texts"
  VERBATIM)

add_library(quorvane_sql STATIC ${QV_SQL_SOURCES} ${QV_MIGRATIONS_CPP})
target_include_directories(quorvane_sql PUBLIC ${CMAKE_SOURCE_DIR}/src)
# ICU's collators order text as each language of the interface does.
find_package(ICU REQUIRED COMPONENTS i18n uc)
target_link_libraries(quorvane_sql PUBLIC quorvane_core SQLite::SQLite3 OpenSSL::Crypto ICU::i18n ICU::uc)
target_precompile_headers(quorvane_sql REUSE_FROM quorvane_core)

# The host library's glob also found these units: they live in quorvane_sql.
get_target_property(qv_host_sources quorvane_host SOURCES)
list(REMOVE_ITEM qv_host_sources ${QV_SQL_SOURCES})
set_property(TARGET quorvane_host PROPERTY SOURCES ${qv_host_sources})
target_link_libraries(quorvane_host PUBLIC quorvane_sql)

# The same collations as a loadable extension for the tools that write the database with a
# SQLite of their own (test helpers, bench seeders): build/src/quorvane_collations.so.
add_library(quorvane_collations MODULE ${CMAKE_CURRENT_LIST_DIR}/text_collation.cpp
            ${CMAKE_CURRENT_LIST_DIR}/extension/text_collation_extension.cpp)
target_include_directories(quorvane_collations PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(quorvane_collations PRIVATE ICU::i18n ICU::uc)
target_include_directories(quorvane_collations PRIVATE $<TARGET_PROPERTY:SQLite::SQLite3,INTERFACE_INCLUDE_DIRECTORIES>)
set_target_properties(quorvane_collations PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/src)

# The schema a new database is made with in one go (schema_baseline.h), written
# at build time from the migration texts by a tool built from this library.
add_executable(quorvane_schema_baseline ${CMAKE_CURRENT_LIST_DIR}/baseline/write_schema_baseline.cpp)
target_link_libraries(quorvane_schema_baseline PRIVATE quorvane_sql)
set(QV_BASELINE_CPP ${CMAKE_CURRENT_BINARY_DIR}/builtin_schema_baseline.cpp)
add_custom_command(
  OUTPUT ${QV_BASELINE_CPP}
  COMMAND quorvane_schema_baseline ${QV_BASELINE_CPP}
  DEPENDS quorvane_schema_baseline
  COMMENT "Writing the schema of a new database"
  VERBATIM)
add_library(quorvane_sql_baseline STATIC ${QV_BASELINE_CPP})
# The tool's own unit is no part of the host library, whose glob found it.
get_target_property(qv_host_sources quorvane_host SOURCES)
list(REMOVE_ITEM qv_host_sources ${CMAKE_CURRENT_LIST_DIR}/baseline/write_schema_baseline.cpp)
set_property(TARGET quorvane_host PROPERTY SOURCES ${qv_host_sources})
