# cmake -DMIGRATIONS_DIR=... -DOUTPUT=... -P embed_migrations.cmake
# Writes a C++ file whose builtin_migrations() returns every migration text
# found, byte for byte, in version order.
file(GLOB files ${MIGRATIONS_DIR}/[0-9][0-9][0-9][0-9]_*.sql)
list(SORT files)

set(arrays "")
set(entries "")
set(index 0)
foreach(file ${files})
  get_filename_component(name ${file} NAME)
  string(REGEX REPLACE "^([0-9]+)_(.*)\\.sql$" "\\1" number "${name}")
  string(REGEX REPLACE "^([0-9]+)_(.*)\\.sql$" "\\2" description "${name}")
  string(REGEX REPLACE "^0+" "" version "${number}")
  if(version STREQUAL "")
    set(version 0)
  endif()
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
  # A trailing 0 keeps the array non-empty for an empty file.
  string(APPEND arrays "// ${name}\nconst unsigned char kText${index}[] = {\n${bytes}0};\n\n")
  string(APPEND entries
         "  list.push_back({${version}, \"${description}\", text(kText${index}, ${size})});\n")
  math(EXPR index "${index} + 1")
endforeach()

# The statements of migrations/runtime/*.sql, in name order.
file(GLOB runtime_files ${MIGRATIONS_DIR}/runtime/*.sql)
list(SORT runtime_files)
set(runtime_entries "")
foreach(file ${runtime_files})
  get_filename_component(name ${file} NAME)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR size "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
  string(APPEND arrays "// runtime/${name}\nconst unsigned char kText${index}[] = {\n${bytes}0};\n\n")
  string(APPEND runtime_entries "  list.push_back(text(kText${index}, ${size}));\n")
  math(EXPR index "${index} + 1")
endforeach()

set(content "// Generated from the files in migrations/ at build time; do not edit.
#include \"host/sql/sql_facility.h\"

namespace quorvane::host {

namespace {

${arrays}std::string text(const unsigned char* bytes, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(bytes), size);
}

}  // namespace

std::vector<Migration> builtin_migrations() {
  std::vector<Migration> list;
${entries}  return list;
}

std::vector<std::string> builtin_runtime_objects() {
  std::vector<std::string> list;
${runtime_entries}  return list;
}

}  // namespace quorvane::host
")
# Only rewrite when it changed, so an unchanged text does not rebuild the library.
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
  if(old STREQUAL content)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${content}")
