// Exit and restart. Restart re-executes the same program with the same
// arguments; the process keeps its id and nothing of the old run survives.
#include "host/facilities/facility_parts.h"
#include "host/facilities/support/facility_support.h"

#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

namespace quorvane::host {
namespace {

std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> out;
  for (size_t start = 0; start < all.size();) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    out.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Gives the reply a moment to reach the page before the process goes away.
void after_reply(std::function<void()> fn) {
  std::thread([fn = std::move(fn)] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::fflush(nullptr);
    fn();
  }).detach();
}

}  // namespace

[[noreturn]] void restart_process() {
  auto args = own_arguments();
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Listening sockets and open files must not reach the new image, or it
  // could not bind its own port again.
  ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
  ::execv("/proc/self/exe", argv.data());
  std::perror("restart failed");
  std::_Exit(1);
}

void register_process_facility(FacilityRegistry& registry, const HostEnv&) {
  registry.add("process|exit", [](FacilityCall call, FacilityDone done) {
    int code = 0;
    if (call.args.is_object() && call.args.contains("code")) {
      if (!call.args["code"].is_number_integer()) return done(Reply::failure("argument code must be a whole number"));
      code = call.args["code"].get<int>();
    }
    done(Reply::success(nullptr));
    after_reply([code] { std::_Exit(code); });
  });
  registry.add("process|restart", [](FacilityCall, FacilityDone done) {
    done(Reply::success(nullptr));
    after_reply([] { restart_process(); });
  });
}

}  // namespace quorvane::host
