#include "host/sql/backup_parts.h"

#include "host/sql/durable_files.h"
#include "host/sql/sql_error.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string_view>

namespace quorvane::host::sql {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kRecordInfix = ".backup-";
constexpr std::string_view kPartSuffix = ".part";

std::string random_hex() {
  std::random_device random;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < 16; ++i) out.push_back(kDigits[random() % 16]);
  return out;
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string read_all(int fd) {
  std::string out;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return out;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

// Only a temporary backup file may go: never the live database or its companions.
bool removable_part(const fs::path& part, const fs::path& live) {
  if (!part.is_absolute() || !part.filename().string().ends_with(kPartSuffix)) return false;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const fs::path own = with_suffix(live, suffix);
    if (part == own || same_file(part, own)) return false;
  }
  return true;
}

}  // namespace

fs::path create_backup_part(const fs::path& target) {
  for (int attempt = 0;; ++attempt) {
    fs::path part = target;
    part += "." + random_hex() + std::string(kPartSuffix);
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      ::close(fd);
      return part;
    }
    if (errno != EEXIST || attempt == 8)
      throw SqlError("cannot create the backup's temporary file " + part.string() + ": " + std::strerror(errno));
  }
}

BackupPartRecord::BackupPartRecord(const fs::path& live, const fs::path& part) {
  const std::string prefix = live.filename().string() + std::string(kRecordInfix);
  for (int attempt = 0; fd_ < 0; ++attempt) {
    record_ = live.parent_path() / (prefix + random_hex());
    fd_ = ::open(record_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0 && (errno != EEXIST || attempt == 8))
      throw SqlError("cannot record the backup in progress in " + record_.string() + ": " + std::strerror(errno));
  }
  // Locked before it names anything: a start that finds the record
  // unlocked knows its backup is no longer running.
  const std::string text = fs::absolute(part).string() + "\n";
  if (::flock(fd_, LOCK_EX) != 0 || !write_all(fd_, text) || ::fsync(fd_) != 0) {
    const std::string cause = std::strerror(errno);
    ::unlink(record_.c_str());
    ::close(fd_);
    throw SqlError("cannot record the backup in progress in " + record_.string() + ": " + cause);
  }
}

BackupPartRecord::~BackupPartRecord() {
  // Unlinked while still locked, so no start can take the record for a dead one.
  ::unlink(record_.c_str());
  ::close(fd_);
}

std::string sweep_killed_backups(const fs::path& live) {
  const std::string prefix = live.filename().string() + std::string(kRecordInfix);
  std::error_code ec;
  std::string done;
  for (fs::directory_iterator it(live.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path record = it->path();
    if (!record.filename().string().starts_with(prefix)) continue;
    const int fd = ::open(record.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat info {};
    // A lock held means the backup is running; no link left means it has just ended.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_nlink == 0) {
      ::close(fd);
      continue;
    }
    const std::string text = read_all(fd);
    // A record cut short names nothing for certain, so nothing of it is removed but itself.
    if (text.ends_with('\n')) {
      const fs::path part = text.substr(0, text.size() - 1);
      if (removable_part(part, live) && fs::exists(fs::symlink_status(part, ec))) {
        remove_database_files(part);
        done += (done.empty() ? "removed what killed backups left: " : ", ") + part.string();
      }
    }
    ::unlink(record.c_str());
    ::close(fd);
  }
  return done;
}

}  // namespace quorvane::host::sql
