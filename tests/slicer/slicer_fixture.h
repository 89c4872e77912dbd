#pragma once
// Shared set-up of the slicer tests: a temporary home and resource folder,
// a recording application and calls through the real dispatcher.
#include "lib/dispatch/dispatcher.h"
#include "support/fake_app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

namespace quorvane::slicer_testing {

namespace fs = std::filesystem;

// A temporary folder removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (fs::temp_directory_path() / "quorvane-slicer-XXXXXX").string();
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline void write_file(const fs::path& p, const std::string& contents, bool executable = false) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << contents;
  if (executable) fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
}

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline fs::path fixture(const std::string& name) { return fs::path(QUORVANE_SLICER_FIXTURES) / name; }

// Folders of a test home below `root`, as the host resolves them from HOME and XDG_*.
inline Folders test_folders(const fs::path& root) {
  Folders f;
  f.home = root / "home";
  f.data = f.home / ".config";
  f.local_data = f.home / ".local/share";
  f.app_data = f.local_data / kAppIdentifier;
  f.app_cache = f.home / ".cache" / kAppIdentifier;
  f.app_log = f.app_data / "logs";
  f.resources = root / "app";
  fs::create_directories(f.home);
  fs::create_directories(f.resources / "binaries");
  return f;
}

class SlicerCommandTest : public ::testing::Test {
 protected:
  TempDir tmp;
  testing::FakeApp app{test_folders(tmp.path())};
  SharedState state;
  Runtime runtime{2};
  CommandContext ctx{app, state, runtime};

  void SetUp() override {
    setenv("HOME", app.folders().home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", app.folders().data.c_str(), 1);
    setenv("XDG_DATA_HOME", app.folders().local_data.c_str(), 1);
  }

  // Installs a stand-in script from the fixtures as the sidecar `name`.
  void install_sidecar(const std::string& fixture_name, const std::string& name = "prusa-slicer-console") {
    const fs::path target = app.folders().resources / "binaries" / name;
    fs::copy_file(fixture(fixture_name), target, fs::copy_options::overwrite_existing);
    fs::permissions(target, fs::perms::owner_all);
  }

  Reply call(const std::string& name, nlohmann::json args = nlohmann::json::object()) {
    auto promise = std::make_shared<std::promise<Reply>>();
    auto future = promise->get_future();
    Invocation inv{name, std::move(args), [promise](Reply r) { promise->set_value(std::move(r)); }};
    EXPECT_TRUE(dispatch_command(inv, ctx)) << name;
    return future.get();
  }
};

}  // namespace quorvane::slicer_testing
