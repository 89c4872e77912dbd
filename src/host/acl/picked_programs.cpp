/*
 * Keeps a set of program paths in memory and mirrors it to a JSON file. The constructor loads the
 * file, contains() answers from the set alone, and remember() adds a path and rewrites the whole
 * file. One mutex guards the set; load() and save() do not take it, since the first runs during
 * construction and the second is called with it held.
 */
#include "host/acl/picked_programs.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace quorvane::host {
namespace fs = std::filesystem;

PickedPrograms::PickedPrograms(fs::path file) : file_(std::move(file)) { load(); }

bool PickedPrograms::contains(const fs::path& program) const {
  std::lock_guard lk(m_);
  return programs_.count(program) == 1;
}

void PickedPrograms::remember(const fs::path& program) {
  std::lock_guard lk(m_);
  // A path already in the set returns here, so picking the same program again causes no disk
  // write.
  if (!programs_.insert(program).second) return;
  if (!save()) std::fprintf(stderr, "quorvane: cannot write %s: %s\n", file_.c_str(), std::strerror(errno));
}

void PickedPrograms::load() {
  int fd = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;  // nothing picked yet
  struct stat st {};
  std::string text;
  // Any permission bit for group or others disqualifies the file: 0600 passes, 0640 does not.
  bool trusted = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
  if (trusted) {
    char buf[8192];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0 && text.size() < (1u << 20)) text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  if (!trusted) {
    std::fprintf(stderr, "quorvane: ignoring %s: not a private file of this user\n", file_.c_str());
    return;
  }
  auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object() || !json.contains("programs") || !json["programs"].is_array()) {
    std::fprintf(stderr, "quorvane: ignoring %s: not a list of programs\n", file_.c_str());
    return;
  }
  for (const auto& p : json["programs"]) {
    if (p.is_string() && fs::path(p.get<std::string>()).is_absolute()) programs_.insert(p.get<std::string>());
  }
}

bool PickedPrograms::save() const {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& p : programs_) list.push_back(p.string());
  const std::string text = nlohmann::json{{"programs", list}}.dump(2) + "\n";
  std::error_code ec;
  fs::create_directories(file_.parent_path(), ec);
  // The list is written beside the file and renamed over it, so a write that fails midway leaves
  // the previous list intact.
  const fs::path part = file_.string() + ".part";
  int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // The mode given to open() applies only to a new file; a leftover ".part" keeps its old one,
  // which load() might refuse.
  bool ok = ::fchmod(fd, 0600) == 0;
  for (size_t done = 0; ok && done < text.size();) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // The call stands before "&& ok" so that it runs even after a failed write; the same order below
  // makes sure the descriptor is closed.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(part.c_str(), file_.c_str()) == 0) return true;
  ::unlink(part.c_str());
  return false;
}

}  // namespace quorvane::host
