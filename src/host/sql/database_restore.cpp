/*
 * Replaces the live database with a chosen file in stages, and writes backups of the live one.
 * prepare_incoming builds a checked, migrated copy, swap_files puts it under the live name, and
 * then either finish_swap archives the old database or undo_swap brings it back. The stages share
 * no state in memory: which of the live, incoming, previous and marker files exist says how far a
 * restore got, and recover_interrupted_restore reads exactly that. write_backup is separate and
 * fills a recorded temporary file through SQLite's backup interface before renaming it.
 */
#include "host/sql/database_restore.h"

#include "host/sql/backup_parts.h"
#include "host/sql/durable_files.h"
#include "host/sql/migrator.h"
#include "host/sql/restore_check.h"
#include "host/sql/restore_steps.h"
#include "host/sql/sql_error.h"
#include "host/sql/sqlite_connection.h"
#include "host/sql/statistics_tables.h"
#include "host/sql/text_indexes.h"
#include "host/sql/statement_runner.h"
#include "lib/private_files.h"

#include <sqlite3.h>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>

namespace quorvane::host::sql {

namespace fs = std::filesystem;

namespace {

// The length is given because the sixteenth byte is a NUL that belongs to the header; a view built
// from the pointer alone would stop at 15 bytes.
constexpr std::string_view kSqliteHeader{"SQLite format 3\0", 16};
// Room beyond the copy itself: the journal of the pending migrations.
constexpr std::uint64_t kMigrationRoom = 1 << 20;

// Looks at the name itself without following a symbolic link, so a dangling link counts as
// present. A status that cannot be read counts as absent.
bool present(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

std::uint64_t size_of(const fs::path& file) {
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  if (ec) throw SqlError("cannot read " + file.string() + ": " + ec.message());
  return size;
}

// Refuses what is not a regular file before anything reads it.
bool has_sqlite_header(const fs::path& file) {
  const int fd = open_regular_file(file);
  std::string head(kSqliteHeader.size(), '\0');
  size_t got = 0;
  // A read may deliver fewer bytes than asked for, so it repeats until 16 are there. A shorter
  // file ends the loop early and is answered as having no header.
  while (got < head.size()) {
    const ssize_t n = ::read(fd, head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  return got == head.size() && head == kSqliteHeader;
}

// SQLite's failures said the way the page hears the others: a full disk as
// a full copy says it, a file SQLite cannot read as damaged.
[[noreturn]] void rethrow_described(const std::exception& e, const fs::path& folder, std::uint64_t needed) {
  // The cause is recognised by its text, so the order of the tests matters: the row-number message
  // is let through first, before a code 13 in the same text could turn it into a full disk. A text
  // that matches nothing passes unchanged, which keeps messages already worded for the page.
  const std::string what = e.what();
  if (what.find("has no row numbers left") != std::string::npos) throw SqlError(what);
  if (what.find("(code: 13)") != std::string::npos || what.find("disk is full") != std::string::npos)
    throw SqlError(not_enough_space_text(folder, needed, free_bytes(folder)));
  if (what.find("malformed") != std::string::npos || what.find("not a database") != std::string::npos)
    throw SqlError("the file is damaged: " + what);
  throw SqlError(what);
}

// UTC with second precision, for example "2024-03-09_140507". It has no colons or spaces and sorts
// by time as plain text.
std::string utc_stamp(std::chrono::system_clock::time_point now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char out[32];
  std::strftime(out, sizeof out, "%Y-%m-%d_%H%M%S", &tm);
  return out;
}

// A marker that is missing or cannot be opened gives an empty text, which finish_swap treats as no
// recorded archive.
std::string read_marker(const fs::path& marker) {
  std::ifstream in(marker, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A raw connection for the online backup's target: no settings of the live
// database, nothing but the copy.
class RawTarget {
 public:
  explicit RawTarget(const fs::path& file) {
    // SQLite usually hands out a handle even when opening fails, and it has to be closed here
    // because the destructor does not run after a throwing constructor. The message is copied
    // first, since it belongs to that handle. A null handle means there was no memory for one, and
    // closing null does nothing.
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      std::string text = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close_v2(db_);
      throw SqlError("cannot create the backup " + file.string() + ": " + text);
    }
  }
  ~RawTarget() { sqlite3_close_v2(db_); }
  RawTarget(const RawTarget&) = delete;
  RawTarget& operator=(const RawTarget&) = delete;
  sqlite3* get() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace

fs::path RestoreFiles::incoming() const { return with_suffix(live, ".incoming"); }
fs::path RestoreFiles::previous() const { return with_suffix(live, ".previous"); }
fs::path RestoreFiles::marker() const { return with_suffix(live, ".restoring"); }
fs::path RestoreFiles::backups() const { return live.parent_path() / "backups"; }

// Refusals before the try block leave no copy behind, as nothing has been copied by then. From the
// copy on, a failure removes the incoming file with its companions. The marker is not touched
// here, so a crash during this stage makes the next start discard the copy.
void prepare_incoming(const fs::path& source, const RestoreFiles& files, const std::vector<Migration>& migrations,
                      const std::vector<std::string>& runtime_objects) {
  const fs::path incoming = files.incoming();
  const fs::path folder = files.live.parent_path();
  // A copy some earlier attempt left (and its log, which must never be
  // replayed onto this one) goes first.
  remove_database_files(incoming);
  if (same_file(source, files.live)) throw SqlError("the database cannot be restored from itself");
  if (!has_sqlite_header(source)) throw SqlError("the file is not a SQLite database");
  const std::uint64_t size = size_of(source);
  // The size, a sixteenth more and the fixed room: a 16 MiB file needs 16 + 1 + 1 = 18 MiB free.
  const std::uint64_t needed = size + size / 16 + kMigrationRoom;
  require_free_space(folder, needed);
  try {
    bool half = false;
    copy_durably(source, incoming, [&](std::uint64_t copied) {
      // Progress arrives after each chunk, so the flag makes the halfway step count once. With
      // full 1 MiB chunks, a 10 MiB file reaches it at the fifth.
      if (!half && copied >= size / 2) {
        half = true;
        reach(RestoreStep::Copying);
      }
    });
    reach(RestoreStep::Copied);
    drop_statistics_tables(incoming);
    {
      // The connection lives only in this block, so it is closed before the flush below. The swap
      // renames the main file alone, so the content must be complete in it by then. The check
      // comes first and yields the reference that the index rebuild needs; the migrations run
      // last, on a file already accepted.
      Connection conn(incoming, Connection::Journal::Rollback);
      auto reference = check_restorable(conn, migrations, runtime_objects);
      rebuild_text_indexes(conn, *reference);
      apply_migrations(conn, migrations);
    }
    flush_file(incoming);
  } catch (const std::exception& e) {
    remove_database_files(incoming);
    rethrow_described(e, folder, needed);
  }
}

fs::path archive_path(const RestoreFiles& files, std::chrono::system_clock::time_point now) {
  const std::string stem = "quorvane_before_restore_" + utc_stamp(now);
  fs::path out = files.backups() / (stem + ".db");
  // Two restores in the same second would get one name, so a taken name is followed by "_2", then
  // "_3" and so on.
  for (int n = 2; present(out); ++n) out = files.backups() / (stem + "_" + std::to_string(n) + ".db");
  return out;
}

void swap_files(const RestoreFiles& files, const fs::path& archive) {
  // The marker is written before the first rename. From here on a crash leads to the swap being
  // finished at the next start, and the text in it tells that start where the old database goes.
  write_durably(files.marker(), archive.string());
  reach(RestoreStep::Checked);
  // With no live database there is nothing to set aside, and the incoming file simply takes the
  // name.
  const bool had_live = present(files.live);
  try {
    if (had_live) {
      rename_durably(files.live, files.previous());
      reach(RestoreStep::SetAside);
    }
    rename_durably(files.incoming(), files.live);
  } catch (...) {
    // Whether to put the old file back is decided by what is on the disk, not by which call
    // failed. Plain rename reports failure by its return value, so it cannot displace the
    // exception being rethrown.
    if (had_live && !present(files.live)) std::rename(files.previous().c_str(), files.live.c_str());
    std::remove(files.marker().c_str());
    remove_database_files(files.incoming());
    throw;
  }
  reach(RestoreStep::Swapped);
}

void undo_swap(const RestoreFiles& files) noexcept {
  // The log and shared memory beside the live name are the new file's.
  remove_database_files(files.live);
  if (present(files.previous())) std::rename(files.previous().c_str(), files.live.c_str());
  std::remove(files.marker().c_str());
  remove_database_files(files.incoming());
  try {
    flush_folder(files.live.parent_path());
  } catch (const SqlError&) {
    // Nothing more can be done here; the renames themselves have happened.
  }
}

fs::path finish_swap(const RestoreFiles& files) {
  fs::path archive = read_marker(files.marker());
  // The recorded path counts only when it lies directly in the backups folder; otherwise a fresh
  // archive name is made from the current time.
  if (archive.empty() || archive.parent_path() != files.backups())
    archive = archive_path(files, std::chrono::system_clock::now());
  if (present(files.previous())) {
    try {
      if (auto error = make_private_folder(files.backups()); !error.empty()) throw SqlError(error);
      rename_durably(files.previous(), archive);
    } catch (const SqlError&) {
      // A backups folder on another file system, or none can be made: the
      // old database stays beside the new one under its archive name.
      archive = files.live.parent_path() / archive.filename();
      rename_durably(files.previous(), archive);
    }
  }
  // The marker goes only after the old database has been moved. If that move fails, the marker
  // stays and the next start tries again; if a crash comes between the two, the next start finds
  // no previous file and just removes the marker.
  std::remove(files.marker().c_str());
  flush_folder(files.live.parent_path());
  return archive;
}

std::string recover_interrupted_restore(const RestoreFiles& files) {
  const bool live = present(files.live), previous = present(files.previous()), incoming = present(files.incoming());
  if (!present(files.marker())) {
    // No copy was recorded as checked: whatever a restore left is undone.
    std::string done;
    if (incoming || present(with_suffix(files.incoming(), "-journal"))) {
      remove_database_files(files.incoming());
      done = "removed the unchecked copy of an interrupted restore";
    }
    if (!live && previous) {
      rename_durably(files.previous(), files.live);
      done = "put the database back that an interrupted restore had set aside";
    }
    return done;
  }
  // The copy was checked before the marker was written: the swap is finished.
  if (!live && previous && incoming) {
    rename_durably(files.incoming(), files.live);
  } else if (live && !previous && incoming) {
    rename_durably(files.live, files.previous());
    rename_durably(files.incoming(), files.live);
  } else if (incoming) {
    remove_database_files(files.incoming());
  }
  const fs::path archive = finish_swap(files);
  return "finished an interrupted restore; the previous database is " + archive.string();
}

nlohmann::ordered_json write_backup(const fs::path& live, const fs::path& target, bool fresh) {
  if (!present(live)) throw SqlError("there is no database to back up yet");
  // Both comparisons are needed. same_file finds links to an existing file but answers false for
  // one that does not exist, while the path comparison also protects the name of a log or journal
  // that is absent just now.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"})
    if (same_file(target, with_suffix(live, suffix)) || target == with_suffix(live, suffix))
      throw SqlError("a backup cannot replace the database itself");
  const fs::path folder = target.parent_path();
  std::uint64_t bytes = 0;
  fs::path written = target;
  fs::path part;                           // this backup's own file, once made
  std::optional<BackupPartRecord> record;  // outlives the cleanup below
  try {
    // A connection of its own reads one snapshot of the database, the
    // changes in its log included, while the pages go on writing.
    Connection source(live);
    auto rows = nlohmann::ordered_json::array();
    // Page count times page size estimates the copy: 1,000 pages of 4,096 bytes give 4,096,000,
    // and with the fixed room 5,144,576 bytes must be free.
    run_statements(source, "SELECT page_count * page_size AS bytes FROM pragma_page_count(), pragma_page_size()",
                   nlohmann::json::array(), &rows);
    bytes = rows.at(0)["bytes"].get<std::uint64_t>();
    require_free_space(folder, bytes + kMigrationRoom);
    part = create_backup_part(target);
    // The part is made private while it is still empty, before any data goes into it.
    if (auto error = make_database_private(part); !error.empty()) throw SqlError(error);
    record.emplace(live, part);
    {
      RawTarget copy(part);
      sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", source.get(), "main");
      if (!backup) throw SqlError(std::string("cannot start the backup: ") + sqlite3_errmsg(copy.get()));
      // With -1 all pages are copied in one call. finish is called even after a failed step
      // because it releases the backup object, and both results are examined afterwards.
      const int step = sqlite3_backup_step(backup, -1);
      const int finish = sqlite3_backup_finish(backup);
      if (step == SQLITE_FULL || finish == SQLITE_FULL)
        throw SqlError(not_enough_space_text(folder, bytes + kMigrationRoom, free_bytes(folder)));
      if (step != SQLITE_DONE || finish != SQLITE_OK)
        throw SqlError(std::string("the backup could not be written: ") + sqlite3_errmsg(copy.get()));
    }
    reach(RestoreStep::BackupWritten);
    {
      Connection check(part, Connection::Journal::Rollback);
      auto result = nlohmann::ordered_json::array();
      run_statements(check, "PRAGMA quick_check", nlohmann::json::array(), &result);
      // A sound file gives exactly one row reading "ok"; damage gives other rows. The first column
      // is taken by position, whatever its name.
      if (result.size() != 1 || result[0].begin().value() != "ok")
        throw SqlError("the backup was written damaged: " + result.dump());
    }
    // The estimate gives way to the real size of the written file, which is what the caller is
    // told.
    bytes = size_of(part);
    flush_file(part);
    if (fresh) {
      written = rename_to_free_name(part, target);
    } else {
      rename_durably(part, target);
    }
  } catch (const std::exception& e) {
    // An empty path means the failure came before this backup had a file of its own, so there is
    // nothing to remove.
    if (!part.empty()) remove_database_files(part);
    rethrow_described(e, folder, bytes + kMigrationRoom);
  }
  nlohmann::ordered_json out;
  out["path"] = written.string();
  out["bytes"] = bytes;
  return out;
}

}  // namespace quorvane::host::sql
