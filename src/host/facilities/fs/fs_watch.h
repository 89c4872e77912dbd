#pragma once
#include "lib/app_handle.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quorvane::host {

// Folder and file watches over inotify. Each change is delivered to the page
// as the watch's event with {type, paths}; type is "create", "modify",
// "remove", "rename" or "attributes". One reader thread serves every watch.
class FsWatcher {
 public:
  explicit FsWatcher(std::shared_ptr<AppHandle> app);
  ~FsWatcher();
  FsWatcher(const FsWatcher&) = delete;
  FsWatcher& operator=(const FsWatcher&) = delete;

  // Starts watching admitted, resolved paths; returns the watch id.
  // Throws FacilityError when a path cannot be watched.
  std::uint64_t watch(const std::vector<std::filesystem::path>& paths, bool recursive, std::string event);
  // False when no such watch exists.
  bool unwatch(std::uint64_t id);

 private:
  struct Watch {
    std::string event;
    bool recursive = false;
    std::vector<int> descriptors;
  };
  void add_descriptor(std::uint64_t id, Watch& w, const std::filesystem::path& p, bool top);
  void read_loop();

  std::shared_ptr<AppHandle> app_;
  int inotify_ = -1;
  int wake_ = -1;  // eventfd that ends the reader thread
  std::mutex m_;
  std::uint64_t next_id_ = 1;
  std::map<std::uint64_t, Watch> watches_;
  std::map<int, std::pair<std::uint64_t, std::filesystem::path>> by_descriptor_;
  std::thread reader_;
};

}  // namespace quorvane::host
