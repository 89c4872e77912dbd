/*
 * Sets a data folder to mode 0700 and a database with its companion files to 0600. New entries are
 * created with the tight mode already, and narrow then corrects those that existed before. Errors
 * travel back as text, empty meaning success; the start-up pass discards them.
 */
#include "lib/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace quorvane {

namespace fs = std::filesystem;

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// chmod of what is there, never following a symbolic link to somewhere else.
std::string narrow(const fs::path& path, mode_t mode) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? "" : std::strerror(errno);
  // The mask 07777 includes the setuid, setgid and sticky bits, so a folder at 02700 still gets
  // changed.
  if (S_ISLNK(st.st_mode) || (st.st_mode & 07777) == mode) return "";
  if (::chmod(path.c_str(), mode) != 0) return "cannot make " + path.string() + " private: " + std::strerror(errno);
  return "";
}

}  // namespace

std::string make_private_folder(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    if (!folder.parent_path().empty()) fs::create_directories(folder.parent_path(), ec);
    // EEXIST passes because the folder may have appeared since the check above; the next check
    // tells a folder from a plain file.
    if (::mkdir(folder.c_str(), kFolderMode) != 0 && errno != EEXIST)
      return "cannot create the data folder " + folder.string() + ": " + std::strerror(errno);
    if (!fs::is_directory(folder, ec))
      return "cannot create the data folder " + folder.string() + ": " +
             std::make_error_code(std::errc::not_a_directory).message();
  }
  return narrow(folder, kFolderMode);
}

std::string make_database_private(const fs::path& file) {
  // O_EXCL gives EEXIST for whatever is already at the path, even a symbolic link, so an existing
  // database is never opened here.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
  if (fd >= 0) {
    ::close(fd);
  } else if (errno != EEXIST) {
    return "cannot create the database file " + file.string() + ": " + std::strerror(errno);
  }
  if (auto error = narrow(file, kFileMode); !error.empty()) return error;
  // A missing companion is no failure: narrow answers ENOENT with an empty text.
  for (const char* suffix : kCompanions) {
    fs::path companion = file;
    companion += suffix;
    if (auto error = narrow(companion, kFileMode); !error.empty()) return error;
  }
  return "";
}

void tighten_existing_data(const fs::path& folder, const std::string& database_name) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return;
  narrow(folder, kFolderMode);
  const fs::path file = folder / database_name;
  if (fs::exists(file, ec)) make_database_private(file);
}

}  // namespace quorvane
