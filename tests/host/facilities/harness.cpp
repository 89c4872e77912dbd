#include "harness.h"

#include "host/acl/grant.h"
#include "host/bridge/bridge.h"
#include "host/bridge/recording_page.h"
#include "host/facilities/facilities.h"

#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>

namespace quorvane::testing {
namespace fs = std::filesystem;

FacilityHarness::FacilityHarness(host::HostMode mode) {
  char tmpl[] = "/tmp/quorvane-facilities-XXXXXX";
  root_ = ::mkdtemp(tmpl);
  fs::path home = root_ / "home";
  fs::create_directories(home);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
  ::unsetenv("QUORVANE_DIALOG_ANSWERS");
  Folders f = resolve_folders();
  f.resources = root_ / "exe";  // sidecars live in binaries/ beside the executable
  fs::create_directories(f.app_data);
  fs::create_directories(f.resources / "binaries");
  app_ = std::make_shared<FakeApp>(f);
  env_.app = app_;
  env_.runtime = &runtime_;
  env_.folders = f;
  env_.mode = mode;
  env_.on_page_closed = [this](host::HostEnv::PageObserver observer) {
    page_observers_.push_back(std::move(observer));
  };
  host::register_facilities(registry_, env_);
}

void FacilityHarness::close_page(const std::string& page) {
  for (const auto& observer : page_observers_) observer(page);
}

void FacilityHarness::restart() {
  registry_ = host::FacilityRegistry{};
  host::register_facilities(registry_, env_);
}

FacilityHarness::~FacilityHarness() {
  runtime_.stop();
  std::error_code ec;
  fs::remove_all(root_, ec);
}

Reply FacilityHarness::call(const std::string& op, nlohmann::json args) {
  if (auto refusal = host::check_operation_granted(op)) return Reply::failure(*refusal);
  const auto* handler = registry_.find(op);
  if (handler == nullptr) return Reply::failure("no handler for " + op);
  auto promise = std::make_shared<std::promise<Reply>>();
  auto future = promise->get_future();
  (*handler)(host::FacilityCall{op, std::move(args), app_.get(), "page-1"},
             [promise](Reply r) { promise->set_value(std::move(r)); });
  if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return Reply::failure("no reply");
  return future.get();
}

nlohmann::json FacilityHarness::send(const std::string& message) {
  host::PageTable pages;
  auto page = std::make_shared<RecordingPage>();
  host::Bridge bridge{registry_, pages, CommandContext{*app_, state_, runtime_}};
  bridge.handle(pages.open(page), message);
  auto replies = page->wait_for(1, std::chrono::seconds(30));
  return replies.empty() ? nlohmann::json() : replies.front();
}

void write_file(const fs::path& p, const std::string& text, bool executable) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
  if (executable) fs::permissions(p, fs::perms::owner_all, fs::perm_options::add);
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace quorvane::testing
