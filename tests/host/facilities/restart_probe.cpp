// Appends its own arguments to the file named by QUORVANE_TEST_RESTART_LOG;
// on its first run asks the process facility to restart, on the second exits.
#include "host/facilities/facilities.h"
#include "lib/runtime.h"
#include "support/fake_app.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

int main(int argc, char** argv) {
  const char* log = std::getenv("QUORVANE_TEST_RESTART_LOG");
  if (log == nullptr) return 2;
  std::string line;
  for (int i = 1; i < argc; ++i) line += std::string(argv[i]) + "|";
  std::ofstream(log, std::ios::app) << line << "\n";
  std::ifstream in(log);
  int runs = 0;
  for (std::string l; std::getline(in, l);) ++runs;
  if (runs >= 2) return 0;

  quorvane::Runtime runtime(1);
  quorvane::host::HostEnv env{std::make_shared<quorvane::testing::FakeApp>(), &runtime, quorvane::resolve_folders(),
                              quorvane::host::HostMode::Headless};
  quorvane::host::FacilityRegistry registry;
  quorvane::host::register_facilities(registry, env);
  (*registry.find("process|restart"))({"process|restart", nlohmann::json::object(), nullptr, ""},
                                      [](quorvane::Reply) {});
  std::this_thread::sleep_for(std::chrono::seconds(10));
  return 3;  // the restart did not happen
}
