/*
 * Works out the per-user folders from the environment, falling back to fixed places below the home
 * folder.
 */
#include "lib/folders.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace quorvane {
namespace {

// An empty path stands for unset, empty and relative values alike, so callers need one test.
std::filesystem::path env_path(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || *v == '\0') return {};
  std::filesystem::path p(v);
  // XDG variables must be absolute; a relative value is ignored as the XDG rules say.
  return p.is_absolute() ? p : std::filesystem::path{};
}

std::filesystem::path xdg(const char* name, const std::filesystem::path& home, const char* fallback) {
  auto p = env_path(name);
  return p.empty() ? home / fallback : p;
}

}  // namespace

std::filesystem::path executable_dir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  // Errors land in ec instead of being thrown; the working directory serves as the fallback.
  if (ec) return std::filesystem::current_path(ec);
  return exe.parent_path();
}

Folders resolve_folders() {
  Folders f;
  f.home = env_path("HOME");
  // Without a usable HOME the fallbacks start at the root, for example /.config.
  if (f.home.empty()) f.home = "/";
  f.data = xdg("XDG_CONFIG_HOME", f.home, ".config");
  f.local_data = xdg("XDG_DATA_HOME", f.home, ".local/share");
  f.app_data = f.local_data / kAppIdentifier;
  f.app_cache = xdg("XDG_CACHE_HOME", f.home, ".cache") / kAppIdentifier;
  f.app_log = f.app_data / "logs";
  f.resources = executable_dir();
  return f;
}

}  // namespace quorvane
