// Backups and restores on a file system too small for them: a tmpfs of a few
// megabytes that the test mounts in a mount namespace of its own, so nothing
// outside this test process ever sees it (and it goes with the process).
#include "host/sql/durable_files.h"
#include "sql_harness.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace sql_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kRoom = "not enough free space: ";

json path_args(const fs::path& path) { return {{"db", kAddress}, {"path", path.string()}}; }

class SmallDisk : public ::testing::Test {
 protected:
  // Runs before any thread of the test starts, so the whole process is in
  // the new namespace.
  void SetUp() override {
    if (::unshare(CLONE_NEWNS) != 0) GTEST_SKIP() << "no mount namespace for the test: " << std::strerror(errno);
    ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
    ASSERT_EQ(::mount("quorvane-small-disk", small.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16m,mode=0700"),
              0)
        << std::strerror(errno);
    mounted = true;
  }
  void TearDown() override {
    if (mounted) ::umount2(small.path().c_str(), MNT_DETACH);
  }

  // A database of this application holding an account with `megabytes` of text.
  static void big_database(const fs::path& root, int megabytes) {
    SqlHarness h(root, real_migrations());
    ASSERT_TRUE(h.load().ok);
    auto r = h.execute(
        "INSERT INTO users (id, username, password_hash, display_name) VALUES ('u1', 'big', 'x', hex(randomblob(?)))",
        {megabytes * 512 * 1024});
    ASSERT_TRUE(r.ok) << r.error;
  }

  // Fills the small disk until `keep` bytes are left.
  void fill_leaving(std::uint64_t keep) {
    const std::uint64_t free = quorvane::host::sql::free_bytes(small.path());
    ASSERT_GT(free, keep);
    std::ofstream filler(small.path() / "filler", std::ios::binary);
    std::string block(1 << 16, 'x');
    for (std::uint64_t left = free - keep; left > 0;) {
      const auto n = std::min<std::uint64_t>(left, block.size());
      filler.write(block.data(), static_cast<std::streamsize>(n));
      left -= n;
    }
    ASSERT_TRUE(filler.good());
  }

  TempDir small;
  TempDir outside;
  bool mounted = false;
};

TEST_F(SmallDisk, ARestoreThatDoesNotFitIsRefusedBeforeAnythingIsWritten) {
  big_database(outside.path(), 12);
  const fs::path source = SqlHarness::file_for(outside.path());
  SqlHarness h(small.path(), real_migrations());
  ASSERT_TRUE(h.load().ok);
  auto r = h.execute("INSERT INTO users (id, username, password_hash) VALUES ('a', 'admin', 'x')");
  ASSERT_TRUE(r.ok) << r.error;
  const auto free_before = quorvane::host::sql::free_bytes(small.path());

  auto refused = h.call("sql|restore", path_args(source));
  ASSERT_FALSE(refused.ok);
  const auto size = fs::file_size(source);
  const std::string needed = std::to_string(size + size / 16 + (1 << 20)) + " bytes are needed";
  EXPECT_EQ(refused.error.rfind(kRoom, 0), 0u) << refused.error;
  EXPECT_NE(refused.error.find(needed), std::string::npos) << refused.error;

  // Nothing was left to fill the disk, and the database goes on as it was.
  EXPECT_FALSE(fs::exists(h.folder() / "quorvane.db.incoming"));
  EXPECT_GE(quorvane::host::sql::free_bytes(small.path()) + (64 << 10), free_before);
  auto more = h.execute("INSERT INTO users (id, username, password_hash) VALUES ('b', 'second', 'x')");
  EXPECT_TRUE(more.ok) << more.error;
  auto names = h.select("SELECT COUNT(*) AS n FROM users");
  EXPECT_EQ(names.value[0]["n"], 2);
}

TEST_F(SmallDisk, ABackupOntoAFullDiskLeavesNoFile) {
  big_database(outside.path(), 6);
  SqlHarness h(outside.path(), real_migrations());
  ASSERT_TRUE(h.load().ok);
  fill_leaving(2 << 20);
  const fs::path target = small.path() / "backup.db";
  auto r = h.call("sql|backup", path_args(target));
  ASSERT_FALSE(r.ok);
  EXPECT_EQ(r.error.rfind(kRoom, 0), 0u) << r.error;
  EXPECT_FALSE(fs::exists(target));
  for (const auto& entry : fs::directory_iterator(small.path()))
    EXPECT_EQ(entry.path().filename().string().rfind("backup.db", 0), std::string::npos) << entry.path();
  // With room again the same backup is made whole.
  fs::remove(small.path() / "filler");
  auto again = h.call("sql|backup", path_args(target));
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_EQ(again.value["bytes"], fs::file_size(target));
  RawDb copy(target);
  EXPECT_EQ(copy.count("SELECT COUNT(*) FROM users WHERE username = 'big'"), 1);
}

TEST_F(SmallDisk, ACopyThatRunsOutOfRoomRemovesWhatItWrote) {
  const fs::path source = outside.path() / "large.bin";
  {
    std::ofstream out(source, std::ios::binary);
    std::string block(1 << 20, 'q');
    for (int i = 0; i < 8; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  fill_leaving(3 << 20);
  const auto free_before = quorvane::host::sql::free_bytes(small.path());
  try {
    quorvane::host::sql::copy_durably(source, small.path() / "copy.bin");
    FAIL() << "the copy did not run out of room";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()).rfind(kRoom, 0), 0u) << e.what();
    EXPECT_NE(std::string(e.what()).find(std::to_string(8 << 20) + " bytes are needed"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(small.path() / "copy.bin"));
  EXPECT_EQ(quorvane::host::sql::free_bytes(small.path()), free_before);
}

}  // namespace
}  // namespace sql_test
