/*
 * Runs rollback_file on small files in a temporary folder and checks what is left on disk along
 * with the answer or the error text. The steps it expects are a check that the backup exists, a
 * move of the current file to a name ending in .broken, and a rename of the backup into its place.
 * The failure cases stop at different steps and show which files remain.
 */
#include "commands/system/update_commands.h"

#include "lib/command_error.h"
#include "system_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quorvane::system {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
std::string read(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Only CommandError is caught, so any other exception fails the test. An empty result means that
// nothing was thrown, which the callers' checks on the text reject.
std::string failure_of(const std::string& current, const std::string& backup) {
  try {
    rollback_file(current, backup);
  } catch (const CommandError& e) { return e.what(); }
  return "";
}

TEST(Rollback, MovesCurrentAsideAndBackupIntoPlace) {
  quorvane::testing::TempDir dir;
  const auto current = dir.path / "quorvane", backup = dir.path / "quorvane.bak";
  write(current, "new");
  write(backup, "old");
  write(dir.path / "quorvane.broken", "older aside");  // replaced by the new aside file
  auto result = rollback_file(current.string(), backup.string());
  // Comparing the dumped text of an ordered object also fixes the order of the keys, restored_from
  // before restored_to.
  EXPECT_EQ(result.dump(),
            nlohmann::ordered_json({{"restored_from", backup.string()}, {"restored_to", current.string()}}).dump());
  EXPECT_EQ(read(current), "old");
  EXPECT_EQ(read(dir.path / "quorvane.broken"), "new");
  EXPECT_FALSE(fs::exists(backup));
}

TEST(Rollback, MissingCurrentFileMakesNoAsideFile) {
  quorvane::testing::TempDir dir;
  const auto current = dir.path / "app", backup = dir.path / "app.bak";
  write(backup, "old");
  rollback_file(current.string(), backup.string());
  EXPECT_EQ(read(current), "old");
  EXPECT_FALSE(fs::exists(dir.path / "app.broken"));
}

TEST(Rollback, MissingBackupTouchesNothing) {
  quorvane::testing::TempDir dir;
  const auto current = dir.path / "app";
  write(current, "new");
  const auto backup = (dir.path / "none.bak").string();
  EXPECT_EQ(failure_of(current.string(), backup), "Backup file does not exist: " + backup);
  EXPECT_EQ(read(current), "new");
  // No aside file shows that the backup is checked before the move; otherwise the current file
  // would be gone with nothing to replace it.
  EXPECT_FALSE(fs::exists(dir.path / "app.broken"));
}

TEST(Rollback, FailingMoveAsideStopsBeforeOverwritingTheCurrentFile) {
  quorvane::testing::TempDir dir;
  const auto current = dir.path / "app", backup = dir.path / "app.bak";
  write(current, "new");
  write(backup, "old");
  fs::create_directory(dir.path / "app.broken");  // a file cannot be renamed over a directory
  // A plain remove can delete an empty directory, so this file keeps the obstacle in place.
  write(dir.path / "app.broken" / "keep", "x");
  const std::string err = failure_of(current.string(), backup.string());
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the rest of the message open.
  EXPECT_EQ(err.rfind("rollback move-aside failed: ", 0), 0u) << err;
  EXPECT_EQ(read(current), "new");
  EXPECT_EQ(read(backup), "old");
}

TEST(Rollback, BackupEqualToCurrentFailsAfterTheMoveAside) {
  quorvane::testing::TempDir dir;
  const auto current = dir.path / "app";
  write(current, "only");
  // The path exists, so the first check passes. The move aside then takes the file away, and the
  // second rename finds no source; the content survives in app.broken.
  const std::string err = failure_of(current.string(), current.string());
  EXPECT_EQ(err.rfind("rollback rename failed: ", 0), 0u) << err;
  EXPECT_EQ(read(dir.path / "app.broken"), "only");
}

}  // namespace
}  // namespace quorvane::system
