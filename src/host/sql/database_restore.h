#pragma once
// Backup and restore of the live database file. A restore copies the chosen
// file beside the database, checks and migrates the copy, and only then swaps
// it in by renames recorded in a marker file, so that after a crash at any
// point start-up can finish or undo it: the live name always holds either the
// old database or the checked new one. The old database is kept in the
// backups folder. A backup is written under a temporary name and renamed
// into place only once it is whole and checked.
#include "host/sql/sql_facility.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace quorvane::host::sql {

// The files of one restore, all beside the live database.
struct RestoreFiles {
  std::filesystem::path live;  // quorvane.db

  std::filesystem::path incoming() const;  // the copy being checked, then swapped in
  std::filesystem::path previous() const;  // the old database while the swap runs
  std::filesystem::path marker() const;    // present from the check until the swap ends; names the archive
  std::filesystem::path backups() const;   // the data folder's backups folder
};

// Copies `source` to the incoming file, checks it and applies the pending
// migrations to it. Throws SqlError naming why the file was refused; every
// file it made is removed first.
void prepare_incoming(const std::filesystem::path& source, const RestoreFiles& files,
                      const std::vector<Migration>& migrations, const std::vector<std::string>& runtime_objects);

// Where the old database goes once a restore at `now` has swapped it out.
std::filesystem::path archive_path(const RestoreFiles& files, std::chrono::system_clock::time_point now);

// With the live database closed (no log beside it): records the swap and
// renames the old file aside and the incoming one into place. Throws SqlError
// with the old database back in place.
void swap_files(const RestoreFiles& files, const std::filesystem::path& archive);
// After the new file failed to open: the old one back in place, the new one gone.
void undo_swap(const RestoreFiles& files) noexcept;
// The old database moved to its archive and the marker removed. Answers
// where the old database now is.
std::filesystem::path finish_swap(const RestoreFiles& files);

// At start-up, before the database is opened: completes a restore whose
// checked copy was recorded, removes the leftovers of one that was not. An
// empty text, or a line for the log saying what was done.
std::string recover_interrupted_restore(const RestoreFiles& files);

// Writes a complete copy of the live database (every committed change,
// those still in its log too) to `target`, through a temporary file beside
// it that is checked before it is renamed. With `fresh` an existing file is
// never replaced: the copy takes the first free name after `target`'s (see
// rename_to_free_name). Answers {path, bytes}, the path it was written to.
nlohmann::ordered_json write_backup(const std::filesystem::path& live, const std::filesystem::path& target,
                                    bool fresh = false);

}  // namespace quorvane::host::sql
