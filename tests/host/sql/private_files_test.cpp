// Who may read the data folder and the database files.
#include "lib/private_files.h"
#include "sql_harness.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

namespace sql_test {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// The usual umask, so files would come out 0644 and folders 0755 unless made private.
struct UsualUmask {
  mode_t saved = ::umask(022);
  ~UsualUmask() { ::umask(saved); }
};

TEST(PrivateFiles, NewDataFolderAndDatabaseAreTheOwnersOnly) {
  UsualUmask umask;
  TempDir tmp;
  SqlHarness h(tmp.path(), {{1, "base", "CREATE TABLE t (n INTEGER);"}});
  ASSERT_TRUE(h.load().ok);
  ASSERT_TRUE(h.execute("INSERT INTO t VALUES (1)").ok);  // the log and its index now exist
  ASSERT_TRUE(fs::exists(h.file().string() + "-wal"));
  EXPECT_EQ(mode_of(h.folder()), 0700u);
  for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_EQ(mode_of(h.file().string() + suffix), 0600u) << suffix;
  // The folders above it stay as the user has them.
  EXPECT_EQ(mode_of(h.folder().parent_path()), 0755u);
}

TEST(PrivateFiles, FilesLeftOpenByAnEarlierVersionAreNarrowedAtStart) {
  UsualUmask umask;
  TempDir tmp;
  {
    SqlHarness first(tmp.path(), {{1, "base", "CREATE TABLE t (n INTEGER);"}});
    ASSERT_TRUE(first.load().ok);
    ASSERT_TRUE(first.execute("INSERT INTO t VALUES (1)").ok);
  }
  const fs::path folder = SqlHarness::folder_for(tmp.path());
  const fs::path file = SqlHarness::file_for(tmp.path());
  std::ofstream(file.string() + "-journal") << "";
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    if (fs::exists(file.string() + suffix)) ::chmod((file.string() + suffix).c_str(), 0644);
  ::chmod(folder.c_str(), 0755);
  const fs::path other = folder / "avatars.png";  // not the database's: left alone
  std::ofstream(other) << "x";
  ::chmod(other.c_str(), 0644);

  // Registering the facility (process start) narrows them before any load.
  SqlHarness second(tmp.path(), {{1, "base", "CREATE TABLE t (n INTEGER);"}});
  EXPECT_EQ(mode_of(folder), 0700u);
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    if (fs::exists(file.string() + suffix)) EXPECT_EQ(mode_of(file.string() + suffix), 0600u) << suffix;
  EXPECT_EQ(mode_of(other), 0644u);
  EXPECT_EQ(second.select("SELECT COUNT(*) AS c FROM t").error, "database sqlite:quorvane.db is not loaded");
  ASSERT_TRUE(second.load().ok);
  EXPECT_EQ(second.select("SELECT COUNT(*) AS c FROM t").value[0]["c"], 1);
}

TEST(PrivateFiles, ALinkInPlaceOfTheDatabaseIsNotFollowed) {
  UsualUmask umask;
  TempDir tmp;
  const fs::path target = tmp.path() / "elsewhere.txt";
  std::ofstream(target) << "not a database";
  ::chmod(target.c_str(), 0644);
  const fs::path folder = tmp.path() / "data";
  ASSERT_EQ(quorvane::make_private_folder(folder), "");
  fs::create_symlink(target, folder / "quorvane.db");
  quorvane::tighten_existing_data(folder, "quorvane.db");
  EXPECT_EQ(mode_of(target), 0644u);
  EXPECT_EQ(mode_of(folder), 0700u);
}

}  // namespace
}  // namespace sql_test
