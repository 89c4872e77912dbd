// Build step: writes the C++ file that holds builtin_schema_baseline(), the
// baseline of the migration texts compiled into this build.
//
//   quorvane_schema_baseline <output.cpp>
#include "host/sql/schema_baseline.h"
#include "host/sql/sql_error.h"

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: quorvane_schema_baseline <output.cpp>\n";
    return 2;
  }
  std::string baseline;
  try {
    baseline = quorvane::host::sql::write_schema_baseline(quorvane::host::builtin_migrations());
  } catch (const quorvane::host::sql::SqlError& e) {
    std::cerr << "quorvane_schema_baseline: the migrations cannot be applied: " << e.what() << "\n";
    return 1;
  }
  // One string literal of escaped bytes: a compiler reads it far faster than
  // an array of as many numbers.
  static constexpr char kDigits[] = "0123456789abcdef";
  std::ostringstream out;
  out << "// Written by quorvane_schema_baseline from the migration texts; do not edit.\n"
         "#include <string_view>\n\n"
         "namespace quorvane::host {\n\nstd::string_view builtin_schema_baseline();\n\nnamespace {\n\n"
         "const char kBaseline[] =";
  for (size_t i = 0; i < baseline.size(); ++i) {
    if (i % 64 == 0) out << (i ? "\"\n    \"" : "\n    \"");
    const auto byte = static_cast<unsigned char>(baseline[i]);
    out << "\\x" << kDigits[byte >> 4] << kDigits[byte & 15];
  }
  out << (baseline.empty() ? "\"\"" : "\"") << ";\n\n}  // namespace\n\n"
      << "std::string_view builtin_schema_baseline() { return {kBaseline, " << baseline.size()
      << "}; }\n\n}  // namespace quorvane::host\n";
  // Only rewritten when it changed, so that an unchanged schema rebuilds nothing.
  {
    std::ifstream old(argv[1], std::ios::binary);
    std::ostringstream was;
    was << old.rdbuf();
    if (old && was.str() == out.str()) return 0;
  }
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file << out.str();
  if (!file.flush()) {
    std::cerr << "quorvane_schema_baseline: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
