#include "commands/slicer/gcode_watcher.h"

#include "commands/slicer/slicer_commands.h"
#include "commands/slicer/slicer_text.h"
#include "lib/command_error.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

namespace quorvane::slicer {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kWatchMask = IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Lists `dir` into path texts; false when it cannot be listed.
bool list_paths(const fs::path& dir, std::vector<std::string>& out) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return false;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    out.push_back(path_text(dir / it->path().filename()));
  }
  return true;
}

// inotify only wakes the loop early; the folder listing decides what is new.
class Wakeup {
 public:
  explicit Wakeup(const fs::path& dir) : dir_(dir), fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) { rewatch(); }

  // Sleeps until the folder changes or `period` passes.
  void wait(std::chrono::milliseconds period) {
    if (fd_ < 0) {
      std::this_thread::sleep_for(period);
      return;
    }
    if (wd_ < 0) rewatch();
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(period.count())) > 0) drain();
  }

 private:
  void rewatch() {
    if (fd_ >= 0) wd_ = inotify_add_watch(fd_, dir_.c_str(), kWatchMask);
  }
  void drain() {
    alignas(inotify_event) std::array<char, 8192> buf;
    while (true) {
      const ssize_t n = ::read(fd_, buf.data(), buf.size());
      if (n <= 0) return;
      for (ssize_t off = 0; off < n;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(buf.data() + off);
        // The folder went away: its watch is gone; watch again once it is back.
        if (ev->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
          if (wd_ >= 0 && !(ev->mask & IN_IGNORED)) inotify_rm_watch(fd_, wd_);
          wd_ = -1;
        }
        off += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      }
    }
  }

  fs::path dir_;
  int fd_;
  int wd_ = -1;
};

std::mutex g_watched_mutex;
std::set<std::string> g_watched;  // folders with a watcher, by their normal form

}  // namespace

bool is_reported_kind(const std::string& path_text) {
  const auto dot = path_text.rfind('.');
  const std::string ext = ascii_lower(dot == std::string::npos ? path_text : path_text.substr(dot + 1));
  return ext == "stl" || ext == "3mf" || ext == "gcode";
}

namespace {

// One folder's watch: the wake-up is armed before the first listing, so
// nothing saved after the listing can slip between the two.
class FolderWatch {
 public:
  explicit FolderWatch(fs::path dir) : dir_(std::move(dir)), wakeup_(dir_) {
    std::vector<std::string> listing;
    list_paths(dir_, listing);
    seen_.insert(listing.begin(), listing.end());
  }

  [[noreturn]] void run(AppHandle& app, std::chrono::milliseconds period) {
    std::vector<std::string> listing;
    while (true) {
      wakeup_.wait(period);
      listing.clear();
      if (!list_paths(dir_, listing)) continue;
      for (auto& path : listing) {
        if (!seen_.insert(path).second) continue;
        if (is_reported_kind(path)) app.emit("slicer://new-file", path);  // undelivered: dropped
      }
    }
  }

 private:
  fs::path dir_;
  Wakeup wakeup_;
  std::set<std::string> seen_;
};

}  // namespace

void directory_watcher_thread(AppHandle& app, fs::path dir, std::chrono::milliseconds period) {
  FolderWatch(std::move(dir)).run(app, period);
}

bool start_directory_watcher(AppHandle& app, const fs::path& dir) {
  std::error_code ec;
  fs::path key = fs::weakly_canonical(dir, ec);
  if (ec) key = dir.lexically_normal();
  // The first listing is taken before the caller is answered (and before a
  // second caller for the same folder is), so a file saved at once is new.
  std::lock_guard lock(g_watched_mutex);
  if (g_watched.contains(key.string())) return false;
  auto watch = std::make_unique<FolderWatch>(dir);
  g_watched.insert(key.string());
  std::thread([&app, watch = std::move(watch)] { watch->run(app, std::chrono::milliseconds(3000)); }).detach();
  return true;
}

boost::asio::awaitable<nlohmann::ordered_json> watch_gcode_directory(CommandContext& ctx, const CommandArgs& args) {
  const std::string directory = args.text("directory");
  std::error_code ec;
  if (directory.empty() || !fs::is_directory(directory, ec))
    throw CommandError("Directory does not exist: " + directory);
  // A folder already watched keeps its one watcher, so each new file is reported once.
  start_directory_watcher(ctx.app, directory);
  co_return nullptr;
}

}  // namespace quorvane::slicer
