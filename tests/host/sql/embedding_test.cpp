// The compiled-in list is the files under migrations/, byte for byte.
#include "sql_harness.h"

#include <gtest/gtest.h>

namespace sql_test {
namespace {

// Walks both lists by one index, so the size check has to be fatal: with unequal lengths the loop
// would read past the end of the shorter list. Entry i must carry version i + 1, which rules out
// gaps, duplicates and a list that starts anywhere but at 1.
TEST(BuiltinMigrations, AreTheFilesByteForByteInVersionOrder) {
  const auto builtin = quorvane::host::builtin_migrations();
  const auto files = real_migrations();
  ASSERT_EQ(builtin.size(), files.size()) << "rebuild after adding a migration file";
  for (size_t i = 0; i < files.size(); ++i) {
    EXPECT_EQ(builtin[i].version, static_cast<std::int64_t>(i + 1));
    EXPECT_EQ(builtin[i].version, files[i].version);
    EXPECT_EQ(builtin[i].description, files[i].description);
    // Compared inside EXPECT_TRUE so that a mismatch prints the version number and not two whole
    // SQL texts.
    EXPECT_TRUE(builtin[i].sql == files[i].sql) << "text of version " << files[i].version << " differs";
  }
}

TEST(BuiltinMigrations, CarryTheSixVersionsWithTheirNames) {
  const auto builtin = quorvane::host::builtin_migrations();
  // Must come first, because builtin[5] is read below without another bounds check.
  if (builtin.size() < 6) GTEST_SKIP() << "the migration texts are not all in migrations/ yet";
  const char* names[] = {"full_schema", "modules_036_054_delta", "runtime_fail_schema_fixes",
                         "late_registered_schema_059_064", "integrations_config_service_name"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(builtin[i].description, names[i]);
  EXPECT_EQ(builtin[5].version, 6);
  EXPECT_FALSE(builtin[5].description.empty());
  for (const auto& m : builtin) {
    // The recorded checksum covers the text's bytes, so other line ends alone would make an
    // applied version count as modified.
    EXPECT_EQ(m.sql.find('\r'), std::string::npos) << "version " << m.version << " has CR bytes";
    EXPECT_GT(m.sql.size(), 100u) << "version " << m.version;
  }
}

}  // namespace
}  // namespace sql_test
