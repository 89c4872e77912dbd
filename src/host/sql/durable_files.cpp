/*
 * Wraps POSIX file calls so that data reaches the disk before a name is relied on. New content is
 * written to a file that must not exist yet, flushed and closed with both results checked, and
 * then the folder is flushed so that the entry lasts too. Fd closes descriptors on the way out of
 * an exception, and failures become SqlError, with a full disk worded separately while copying.
 * The free-space check reserves nothing, so copy_durably still handles running out of room itself.
 */
#include "host/sql/durable_files.h"

#include "host/sql/sql_error.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace quorvane::host::sql {

namespace fs = std::filesystem;

namespace {

// A used-up quota is treated like a full disk.
bool out_of_room(int error) { return error == ENOSPC || error == EDQUOT; }

// The error number is a parameter so that a caller can save errno before a cleanup call overwrites
// it.
[[noreturn]] void fail(const std::string& what, const fs::path& path, int error) {
  throw SqlError(what + " " + path.string() + ": " + std::strerror(error));
}

// Sole owner of a descriptor, which may be -1 after a failed open; callers test get() before using
// it. The destructor ignores the result of close, so code that has written data calls close()
// itself.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Gives the descriptor up without closing it.
  void release() { fd_ = -1; }
  // close(2) reports write-back failures (a full disk on some file systems).
  int close() {
    int rc = ::close(fd_);
    // Cleared whatever close answered, so that the destructor does not close the same number again
    // when it may already belong to another file.
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

void flush_path(const fs::path& path, int flags) {
  Fd fd(::open(path.c_str(), flags | O_CLOEXEC));
  if (fd.get() < 0) fail("cannot open", path, errno);
  if (::fsync(fd.get()) != 0) fail("cannot flush", path, errno);
}

fs::path folder_of(const fs::path& file) {
  fs::path folder = file.parent_path();
  // A bare name such as "copy.db" has an empty parent path, which cannot be opened; "." stands for
  // the current folder.
  return folder.empty() ? fs::path(".") : folder;
}

}  // namespace

fs::path with_suffix(const fs::path& file, std::string_view suffix) {
  fs::path out = file;
  out += std::string(suffix);
  return out;
}

std::string not_enough_space_text(const fs::path& folder, std::uint64_t needed, std::uint64_t free) {
  return "not enough free space: " + std::to_string(needed) + " bytes are needed in " + folder.string() + " and " +
         std::to_string(free) + " are free";
}

std::uint64_t free_bytes(const fs::path& folder) {
  struct statvfs st {};
  if (::statvfs(folder.c_str(), &st) != 0) fail("cannot read the free space of", folder, errno);
  // The available blocks are counted in units of f_frsize: 1,000 blocks of 4,096 bytes are
  // 4,096,000 bytes.
  return static_cast<std::uint64_t>(st.f_bavail) * static_cast<std::uint64_t>(st.f_frsize);
}

void require_free_space(const fs::path& folder, std::uint64_t needed) {
  const std::uint64_t free = free_bytes(folder);
  if (free < needed) throw SqlError(not_enough_space_text(folder, needed, free));
}

int open_regular_file(const fs::path& file) {
  Fd in(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (in.get() < 0) fail("cannot open", file, errno);
  struct stat st {};
  // The type is read from the open descriptor, not from the path, so it describes the very file
  // that will be read even if the name changes meanwhile.
  if (::fstat(in.get(), &st) != 0) fail("cannot read", file, errno);
  if (!S_ISREG(st.st_mode)) throw SqlError("the file is not a regular file: " + file.string());
  const int fd = in.get();
  // From here the caller owns the descriptor and must close it; without the release it would be
  // closed on return.
  in.release();
  return fd;
}

void copy_durably(const fs::path& from, const fs::path& to, const std::function<void(std::uint64_t)>& progress) {
  Fd in(open_regular_file(from));
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) fail("cannot read", from, errno);
  // Creation fails if the name exists, even as a symbolic link. It also stands before the try
  // block, so the cleanup there removes only a file this call made.
  Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (out.get() < 0) fail("cannot create", to, errno);
  const std::uint64_t total = static_cast<std::uint64_t>(st.st_size);
  try {
    std::array<char, 1 << 20> buffer{};
    std::uint64_t copied = 0;
    for (;;) {
      ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) fail("cannot read", from, errno);
      if (got == 0) break;
      // A write may take only part of the chunk. If 600,000 of 1,048,576 bytes go out, the next
      // turn writes the remaining 448,576 from that offset.
      for (ssize_t put = 0; put < got;) {
        ssize_t n = ::write(out.get(), buffer.data() + put, static_cast<size_t>(got - put));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && out_of_room(errno))
          throw SqlError(not_enough_space_text(folder_of(to), total, free_bytes(folder_of(to))));
        if (n < 0) fail("cannot write", to, errno);
        put += n;
      }
      copied += static_cast<std::uint64_t>(got);
      // Called after the whole chunk is written. An exception from the callback ends the copy and
      // removes the new file like any other failure.
      if (progress) progress(copied);
    }
    if (::fsync(out.get()) != 0 || out.close() != 0) {
      const int error = errno;
      if (out_of_room(error)) throw SqlError(not_enough_space_text(folder_of(to), total, free_bytes(folder_of(to))));
      fail("cannot flush", to, error);
    }
    // The size was taken before the first read, so a source that grew or shrank meanwhile is
    // refused.
    if (copied != total) throw SqlError(from.string() + " changed while it was copied");
  } catch (...) {
    ::unlink(to.c_str());
    throw;
  }
  flush_folder(folder_of(to));
}

void flush_file(const fs::path& file) { flush_path(file, O_RDONLY); }

void flush_folder(const fs::path& folder) { flush_path(folder, O_RDONLY | O_DIRECTORY); }

void rename_durably(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0)
    throw SqlError("cannot rename " + from.string() + " to " + to.string() + ": " + std::strerror(errno));
  flush_folder(folder_of(to));
  // A move between folders changes two of them, and each needs its own flush; within one folder a
  // single flush covers both names.
  if (folder_of(from) != folder_of(to)) flush_folder(folder_of(from));
}

fs::path rename_to_free_name(const fs::path& from, const fs::path& wanted) {
  const std::string stem = wanted.stem().string(), extension = wanted.extension().string();
  for (int n = 1;; ++n) {
    // The first turn tries the wanted name itself; after that "a.db" becomes "a_2.db", then
    // "a_3.db".
    const fs::path to = n == 1 ? wanted : wanted.parent_path() / (stem + "_" + std::to_string(n) + extension);
    // Taken or not is decided by the rename itself: two backups never pick one name.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
      flush_folder(folder_of(to));
      if (folder_of(from) != folder_of(to)) flush_folder(folder_of(from));
      return to;
    }
    // Only a taken name leads to another try, and the 10,000th is the last; other errors end the
    // search at once.
    if (errno != EEXIST || n >= 10'000)
      throw SqlError("cannot rename " + from.string() + " to " + to.string() + ": " + std::strerror(errno));
  }
}

void write_durably(const fs::path& file, std::string_view text) {
  // The text goes to a companion file that then replaces the old one by rename, so a reader finds
  // the old content or the whole new one. The companion's name is fixed, so one left by a crash is
  // removed first, or the exclusive create would fail.
  const fs::path part = with_suffix(file, ".part");
  ::unlink(part.c_str());
  {
    Fd out(::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (out.get() < 0) fail("cannot create", part, errno);
    for (size_t put = 0; put < text.size();) {
      ssize_t n = ::write(out.get(), text.data() + put, text.size() - put);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        const int error = errno;
        ::unlink(part.c_str());
        fail("cannot write", part, error);
      }
      put += static_cast<size_t>(n);
    }
    if (::fsync(out.get()) != 0 || out.close() != 0) {
      const int error = errno;
      ::unlink(part.c_str());
      fail("cannot flush", part, error);
    }
  }
  rename_durably(part, file);
}

void remove_database_files(const fs::path& file) noexcept {
  // Results are ignored, since companions are often absent.
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) ::unlink(with_suffix(file, suffix).c_str());
}

bool same_file(const fs::path& a, const fs::path& b) {
  struct stat x {
  }, y{};
  // Links are followed and device and inode compared, so different names for one file match. If
  // either path cannot be examined, the answer is false.
  if (::stat(a.c_str(), &x) != 0 || ::stat(b.c_str(), &y) != 0) return false;
  return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

}  // namespace quorvane::host::sql
