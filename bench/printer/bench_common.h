#pragma once
// What both printer benchmarks share: an application handle that only counts
// events, and the process's CPU time and peak RSS.
#include "lib/app_handle.h"

#include <sys/resource.h>

#include <atomic>
#include <cstdio>

namespace quorvane::bench {

class CountingApp : public AppHandle {
 public:
  bool emit(const std::string& event, const nlohmann::json&) override {
    if (event.rfind("printer://status/", 0) == 0 || event.rfind("printer://bambu-status/", 0) == 0) ++reports;
    else ++others;
    return true;
  }
  bool has_listener(const std::string&) const override { return true; }
  const Folders& folders() const override { return folders_; }

  std::atomic<long> reports{0}, others{0};

 private:
  Folders folders_ = resolve_folders();
};

inline double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline long peak_rss_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace quorvane::bench
