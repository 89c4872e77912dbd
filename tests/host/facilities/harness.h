#pragma once
// Facilities under test: a temporary home, the real registry, calls checked
// against the grant first, as the bridge does.
#include "host/facility_registry.h"
#include "host/host_env.h"
#include "lib/shared_state.h"
#include "support/fake_app.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quorvane::testing {

class FacilityHarness {
 public:
  explicit FacilityHarness(host::HostMode mode = host::HostMode::Headless);
  ~FacilityHarness();

  // A new host on the same home: facilities and scopes made afresh, only
  // what the host keeps on disk survives.
  void restart();

  // Runs one page call and waits for its reply.
  Reply call(const std::string& op, nlohmann::json args = nlohmann::json::object());

  // Tells the facilities that the page of `call` ("page-1") has gone.
  void close_page(const std::string& page = "page-1");

  // Sends one bridge message (a core command) as a page would; its reply message.
  nlohmann::json send(const std::string& message);

  const std::filesystem::path& root() const { return root_; }  // outside every scope
  const Folders& folders() const { return env_.folders; }
  FakeApp& app() { return *app_; }

 private:
  std::filesystem::path root_;
  std::shared_ptr<FakeApp> app_;
  Runtime runtime_{2};
  SharedState state_;
  std::vector<host::HostEnv::PageObserver> page_observers_;
  host::HostEnv env_;
  host::FacilityRegistry registry_;
};

// Writes a file, creating its folders.
void write_file(const std::filesystem::path& p, const std::string& text, bool executable = false);
std::string read_file(const std::filesystem::path& p);

}  // namespace quorvane::testing
