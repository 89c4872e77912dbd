// Opens admitted URLs (mailto:, tel:, http:, https:) and reveals files in
// the desktop's file manager, both through xdg-open with one argument.
#include "host/facilities/facility_parts.h"
#include "host/facilities/support/facility_support.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace quorvane::host {
namespace fs = std::filesystem;
namespace {

void xdg_open(const std::string& target) {
  std::string program = "xdg-open";
  std::vector<char*> argv{program.data(), const_cast<char*>(target.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw FacilityError(std::string("failed to start xdg-open: ") + std::strerror(rc));
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw FacilityError("xdg-open could not open " + target);
  }
}

}  // namespace

void register_opener_facility(FacilityRegistry& registry, const HostEnv& env, ScopesPtr scopes) {
  using nlohmann::ordered_json;
  registry.add("opener|open_url", blocking_handler(env.runtime, [scopes](const FacilityCall& c) -> ordered_json {
    std::string url = arg_text(c.args, "url");
    if (auto refusal = scopes->check_url(c.op, url)) throw FacilityError(*refusal);
    xdg_open(url);
    return nullptr;
  }));
  registry.add("opener|reveal_item_in_dir", blocking_handler(env.runtime, [scopes](const FacilityCall& c) -> ordered_json {
    // The opener's scope lists URLs only; a path may be revealed when the page
    // may see it through the file facility (its folders, the slicer folders,
    // dialog-picked paths).
    auto checked = scopes->check_path("fs|exists", arg_text(c.args, "path"), false);
    if (auto* refusal = std::get_if<std::string>(&checked)) throw FacilityError(*refusal);
    fs::path p = std::get<fs::path>(checked);
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(p, ec))) throw FacilityError("no such file: " + p.string());
    xdg_open((fs::is_directory(p, ec) ? p : p.parent_path()).string());
    return nullptr;
  }));
}

}  // namespace quorvane::host
