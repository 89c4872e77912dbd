/*
 * Turns inotify events into page events. watch() registers kernel descriptors and records which
 * watch and path each belongs to; the reader thread polls, looks each event up in those maps and
 * emits the result. The mutex guards both maps and the id counter, since callers and the reader
 * change them. The destructor wakes and joins the reader before closing the descriptors it polls.
 */
#include "host/facilities/fs/fs_watch.h"

#include "host/facilities/support/facility_support.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace quorvane::host {
namespace fs = std::filesystem;
namespace {

constexpr uint32_t kMask = IN_CREATE | IN_MODIFY | IN_DELETE | IN_DELETE_SELF | IN_MOVED_FROM | IN_MOVED_TO |
                           IN_MOVE_SELF | IN_ATTRIB | IN_CLOSE_WRITE;

// The tests run in order and the first match wins; writes and IN_CLOSE_WRITE fall through to
// "modify".
const char* kind_of(uint32_t mask) {
  if (mask & IN_CREATE) return "create";
  if (mask & (IN_DELETE | IN_DELETE_SELF)) return "remove";
  if (mask & (IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF)) return "rename";
  if (mask & IN_ATTRIB) return "attributes";
  return "modify";
}

}  // namespace

FsWatcher::FsWatcher(std::shared_ptr<AppHandle> app) : app_(std::move(app)) {
  inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // The reader needs both descriptors. If either failed, it stays unstarted and watch() throws, so
  // construction itself reports nothing.
  if (inotify_ >= 0 && wake_ >= 0) reader_ = std::thread([this] { read_loop(); });
}

FsWatcher::~FsWatcher() {
  if (reader_.joinable()) {
    uint64_t one = 1;
    (void)::write(wake_, &one, sizeof one);
    reader_.join();
  }
  if (inotify_ >= 0) ::close(inotify_);
  if (wake_ >= 0) ::close(wake_);
}

void FsWatcher::add_descriptor(std::uint64_t id, Watch& w, const fs::path& p, bool top) {
  // Below the watched folder, links are not followed: a link must not carry
  // the watch outside the admitted tree.
  uint32_t mask = kMask | (top ? 0 : IN_DONT_FOLLOW);
  int wd = ::inotify_add_watch(inotify_, p.c_str(), mask);
  if (wd < 0) {
    // A path the caller named must be watchable. A nested folder may vanish or be unreadable
    // during the scan, so its failure is skipped.
    if (top) throw FacilityError("failed to watch " + p.string() + ": " + std::strerror(errno));
    return;
  }
  w.descriptors.push_back(wd);
  by_descriptor_[wd] = {id, p};
}

std::uint64_t FsWatcher::watch(const std::vector<fs::path>& paths, bool recursive, std::string event) {
  if (inotify_ < 0 || !reader_.joinable()) throw FacilityError("file watching is not available");
  // Held through the whole scan: the reader cannot look up a descriptor before its watch is stored
  // below.
  std::lock_guard lk(m_);
  std::uint64_t id = next_id_++;
  Watch w;
  w.event = event.empty() ? "fs://watch/" + std::to_string(id) : std::move(event);
  w.recursive = recursive;
  try {
    for (const auto& p : paths) {
      add_descriptor(id, w, p, true);
      std::error_code ec;
      if (recursive && fs::is_directory(p, ec)) {
        for (fs::recursive_directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec)) {
          // is_directory() follows links, so the symlink test is what keeps linked folders out.
          if (it->is_directory(ec) && !it->is_symlink(ec)) add_descriptor(id, w, it->path(), false);
        }
      }
    }
  } catch (...) {
    // All or nothing: a failure on a later path takes back the descriptors of the earlier ones.
    for (int wd : w.descriptors) {
      ::inotify_rm_watch(inotify_, wd);
      by_descriptor_.erase(wd);
    }
    throw;
  }
  watches_[id] = std::move(w);
  return id;
}

bool FsWatcher::unwatch(std::uint64_t id) {
  std::lock_guard lk(m_);
  auto it = watches_.find(id);
  if (it == watches_.end()) return false;
  for (int wd : it->second.descriptors) {
    ::inotify_rm_watch(inotify_, wd);
    by_descriptor_.erase(wd);
  }
  watches_.erase(it);
  return true;
}

void FsWatcher::read_loop() {
  alignas(struct inotify_event) char buf[16384];
  for (;;) {
    pollfd fds[2] = {{inotify_, POLLIN, 0}, {wake_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    ssize_t n = ::read(inotify_, buf, sizeof buf);
    if (n <= 0) continue;
    // Payloads are gathered under the lock and emitted after it is released, so a slow emit does
    // not hold up watch() or unwatch().
    std::vector<std::pair<std::string, nlohmann::json>> out;
    {
      std::lock_guard lk(m_);
      for (char* p = buf; p < buf + n;) {
        auto* ev = reinterpret_cast<struct inotify_event*>(p);
        // Advance before the lookups, because each continue below relies on p already pointing at
        // the next event.
        p += sizeof(struct inotify_event) + ev->len;
        auto d = by_descriptor_.find(ev->wd);
        if (d == by_descriptor_.end()) continue;
        auto w = watches_.find(d->second.first);
        if (w == watches_.end()) continue;
        // The kernel gives a name for an entry inside a watched folder and none for the watched
        // object itself.
        fs::path changed = ev->len > 0 ? d->second.second / ev->name : d->second.second;
        if (!is_valid_utf8(changed.string())) continue;  // the page's JSON cannot carry it
        if (w->second.recursive && (ev->mask & IN_CREATE) && (ev->mask & IN_ISDIR)) {
          add_descriptor(w->first, w->second, changed, false);
        }
        out.emplace_back(w->second.event, nlohmann::json{{"type", kind_of(ev->mask)}, {"paths", {changed.string()}}});
      }
    }
    for (auto& [event, payload] : out) app_->emit(event, payload);
  }
}

}  // namespace quorvane::host
