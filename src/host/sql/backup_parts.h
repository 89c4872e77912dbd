#pragma once
// A backup writes its copy under a temporary name first. While it runs, a
// record beside the live database names that file and stays locked by the
// writing process, so that a start after a crash removes what a killed
// backup left, and nothing else: never a file no backup made, never one a
// running backup still writes.
#include <filesystem>
#include <string>

namespace quorvane::host::sql {

// Creates, exclusively and readable by the owner only, a new empty file
// beside `target` named "<target>.<random>.part": the backup's own, so that
// writing and cleaning it up never touches a file someone else made.
// Throws SqlError when it cannot be created.
std::filesystem::path create_backup_part(const std::filesystem::path& target);

// Records `part` (just created by this backup) until it is destroyed.
// Throws SqlError when the record cannot be written.
class BackupPartRecord {
 public:
  BackupPartRecord(const std::filesystem::path& live, const std::filesystem::path& part);
  ~BackupPartRecord();
  BackupPartRecord(const BackupPartRecord&) = delete;
  BackupPartRecord& operator=(const BackupPartRecord&) = delete;

 private:
  std::filesystem::path record_;
  int fd_ = -1;
};

// At start-up: removes the temporary files of killed backups (the database
// files of a recorded part) and their records. An empty text, or a line
// for the log saying what was removed.
std::string sweep_killed_backups(const std::filesystem::path& live);

}  // namespace quorvane::host::sql
