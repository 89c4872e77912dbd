/*
 * Carries out file operations with POSIX calls and std::filesystem on paths its callers have
 * already resolved. The functions share no state: each works from its arguments, and system errors
 * are turned into a FacilityError through fail. Reads are bounded in size, and writes return only
 * after the data has been synced.
 */
#include "host/facilities/fs/fs_files.h"

#include "host/facilities/support/facility_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <limits>
#include <cstring>
#include <system_error>

namespace quorvane::host::fs_ops {
namespace fs = std::filesystem;
namespace {

// Takes the error code as an argument so that callers pass errno straight after the failing call,
// before building the text can change it.
[[noreturn]] void fail(const std::string& what, const fs::path& p, int err) {
  throw FacilityError("failed to " + what + " " + p.string() + ": " + std::strerror(err));
}

// Closes the descriptor on every way out, including the exceptions thrown by fail.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

double ms(const struct timespec& t) { return static_cast<double>(t.tv_sec) * 1000.0 + t.tv_nsec / 1e6; }

}  // namespace

std::string read_all(const fs::path& p, std::optional<std::uint64_t> limit, std::uint64_t offset) {
  Fd f{::open(p.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) fail("read", p, errno);
  struct stat st {};
  // Linux lets a folder be opened read-only, so it is turned away here with a clear error before
  // any read.
  if (::fstat(f.fd, &st) == 0 && S_ISDIR(st.st_mode)) fail("read", p, EISDIR);
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) fail("read", p, EINVAL);
  if (S_ISREG(st.st_mode)) {
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // An offset past the end leaves 0 bytes and yields an empty result. With size 100, offset 40
    // and limit 80, rest is 60 and wanted is 60.
    const std::uint64_t rest = size > offset ? size - offset : 0;
    const std::uint64_t wanted = limit ? std::min(*limit, rest) : rest;
    if (wanted > kMaxReadBytes) {
      throw FacilityError("file is too large to read at once: " + p.string() + " holds " + std::to_string(size) +
                          " bytes; one read takes at most 32 MiB (" + std::to_string(kMaxReadBytes) +
                          " bytes), so read it in parts");
    }
  }
  // Skipped for offset 0, so files that cannot seek, such as pipes, can still be read from their
  // start.
  if (offset > 0 && ::lseek(f.fd, static_cast<off_t>(offset), SEEK_SET) < 0) fail("read", p, errno);
  std::string out;
  char buf[65536];
  for (;;) {
    size_t want = sizeof buf;
    // A file that grows while it is read, or one that is not a regular file, stops at the bound too.
    const std::uint64_t cap = std::min<std::uint64_t>(limit.value_or(kMaxReadBytes), kMaxReadBytes);
    if (out.size() >= cap) break;
    // Asks for no more than what is left under the cap, so the result never exceeds it.
    want = static_cast<size_t>(std::min<std::uint64_t>(want, cap - out.size()));
    ssize_t n = ::read(f.fd, buf, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("read", p, errno);
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  return out;
}

void write_all(const fs::path& p, const std::string& bytes, bool append, bool create) {
  // Without append the old contents go at open. Without create a missing file is an error. The
  // 0644 mode applies only to a new file and is narrowed by the umask.
  int flags = O_WRONLY | O_CLOEXEC | (append ? O_APPEND : O_TRUNC) | (create ? O_CREAT : 0);
  Fd f{::open(p.c_str(), flags, 0644)};
  if (f.fd < 0) fail("write", p, errno);
  size_t done = 0;
  // One write may take only part of the bytes, so the loop goes on from where the last one
  // stopped.
  while (done < bytes.size()) {
    ssize_t n = ::write(f.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail("write", p, errno);
    done += static_cast<size_t>(n);
  }
  if (::fsync(f.fd) != 0) fail("write", p, errno);
}

nlohmann::ordered_json stat_of(const fs::path& p, bool follow) {
  struct stat st {};
  if ((follow ? ::stat(p.c_str(), &st) : ::lstat(p.c_str(), &st)) != 0) fail("stat", p, errno);
  nlohmann::ordered_json out;
  out["isFile"] = S_ISREG(st.st_mode);
  out["isDirectory"] = S_ISDIR(st.st_mode);
  out["isSymlink"] = S_ISLNK(st.st_mode);
  out["size"] = static_cast<std::uint64_t>(st.st_size);
  out["mtime"] = ms(st.st_mtim);
  out["atime"] = ms(st.st_atim);
  out["birthtime"] = nullptr;  // not kept by every Linux file system
  // True only when no write bit is set for owner, group or others: 0444 gives true, 0644 false. It
  // does not tell whether this process may write.
  out["readonly"] = (st.st_mode & 0222) == 0;
  out["mode"] = static_cast<unsigned>(st.st_mode);
  out["uid"] = static_cast<unsigned>(st.st_uid);
  out["gid"] = static_cast<unsigned>(st.st_gid);
  out["nlink"] = static_cast<std::uint64_t>(st.st_nlink);
  out["ino"] = static_cast<std::uint64_t>(st.st_ino);
  out["dev"] = static_cast<std::uint64_t>(st.st_dev);
  return out;
}

nlohmann::json read_dir(const fs::path& p) {
  std::error_code ec;
  fs::directory_iterator it(p, ec);
  if (ec) fail("read the folder", p, ec.value());
  nlohmann::json out = nlohmann::json::array();
  for (const auto& entry : it) {
    std::error_code e2;
    // The folder and file tests follow links while this one does not, so a link to a folder
    // reports both isDirectory and isSymlink. A failed test, as on a dangling link, counts as
    // false.
    bool link = entry.is_symlink(e2);
    out.push_back({{"name", entry.path().filename().string()},
                   {"isDirectory", entry.is_directory(e2)},
                   {"isFile", entry.is_regular_file(e2)},
                   {"isSymlink", link}});
  }
  return out;
}

void make_dir(const fs::path& p, bool recursive) {
  std::error_code ec;
  // An already existing folder is accepted in recursive mode, while the plain mkdir below fails on
  // it.
  if (recursive) {
    fs::create_directories(p, ec);
    if (ec) fail("create the folder", p, ec.value());
    return;
  }
  if (::mkdir(p.c_str(), 0755) != 0) fail("create the folder", p, errno);
}

void remove(const fs::path& p, bool recursive) {
  std::error_code ec;
  // A missing path is no error in recursive mode, unlike in the single removal below.
  if (recursive) {
    fs::remove_all(p, ec);  // does not follow symbolic links out of the tree
    if (ec) fail("remove", p, ec.value());
    return;
  }
  // std::filesystem reports a missing path as false without an error code, so ENOENT is supplied
  // here. A folder that is not empty fails.
  if (!fs::remove(p, ec) || ec) fail("remove", p, ec ? ec.value() : ENOENT);
}

void rename(const fs::path& from, const fs::path& to) {
  // An existing target file is replaced in one step. Moving to another file system fails, as
  // rename does not copy.
  if (::rename(from.c_str(), to.c_str()) != 0) fail("rename", from, errno);
}

void copy_file(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) fail("copy", from, ec.value());
}

void truncate(const fs::path& p, std::uint64_t length) {
  // A length beyond the current size extends the file with zero bytes.
  if (::truncate(p.c_str(), static_cast<off_t>(length)) != 0) fail("truncate", p, errno);
}

}  // namespace quorvane::host::fs_ops
