#include "commands/slicer/detection_phases.h"
#include "commands/slicer/slicer_commands.h"
#include "commands/slicer/slicer_text.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <system_error>

namespace quorvane::slicer {

namespace fs = std::filesystem;

nlohmann::ordered_json SlicerInstallation::to_json() const {
  nlohmann::ordered_json j;
  j["name"] = name;
  j["exe_path"] = exe_path;
  j["source"] = source;
  return j;
}

bool is_folder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

bool exists_at(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

std::vector<fs::directory_entry> list_folder(const fs::path& dir) {
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec);
  if (ec) return entries;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    entries.push_back(*it);
  }
  // Sorted so that a search gives the same order every time.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  return entries;
}

DetectionEnv detection_env_from(const Folders& folders) {
  DetectionEnv env;
  if (!folders.home.empty() && folders.home != "/") env.home = folders.home;
  env.local_data = folders.local_data;
  if (const char* path = std::getenv("PATH")) {
    std::string_view rest(path);
    while (true) {
      const auto colon = rest.find(':');
      fs::path entry(std::string(rest.substr(0, colon)));
      // Relative entries would make the result depend on the working folder.
      if (entry.is_absolute()) env.path_dirs.push_back(entry);
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  if (const char* user = std::getenv("USER"); user != nullptr && *user != '\0') {
    env.user = user;
  } else if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_name != nullptr) {
    env.user = pw->pw_name;
  }
  return env;
}

std::vector<fs::path> program_base_dirs(const DetectionEnv& env) {
  std::vector<fs::path> bases(env.path_dirs.begin(), env.path_dirs.end());
  for (const char* sys : {"usr/local/bin", "usr/bin", "opt", "usr/local", "snap/bin", "var/lib/flatpak/exports/bin"}) {
    bases.push_back(env.root / sys);
  }
  if (!env.home.empty()) {
    bases.push_back(env.home / ".local/bin");
    bases.push_back(env.home / "Applications");
  }
  if (!env.local_data.empty()) {
    bases.push_back(env.local_data);
    bases.push_back(env.local_data / "flatpak/exports/bin");
  }
  if (!env.home.empty()) {
    for (const char* sub : {"Desktop", "Downloads", "Documents", "Portable", "PortableApps", "Apps", "Tools",
                            "Software", "Programs", "Slicers", "3D"}) {
      bases.push_back(env.home / sub);
    }
  }
  // PATH usually repeats /usr/bin and friends; search each folder once.
  std::vector<fs::path> unique;
  std::set<std::string> seen;
  for (auto& b : bases) {
    if (seen.insert(b.lexically_normal().string()).second) unique.push_back(std::move(b));
  }
  return unique;
}

void search_program_folders(const DetectionEnv& env, std::vector<SlicerInstallation>& out) {
  for (const auto& base : program_base_dirs(env)) {
    std::vector<fs::path> dirs{base};
    for (auto vendor : vendor_folder_names()) dirs.push_back(base / vendor);
    for (const auto& dir : dirs) {
      if (!is_folder(dir)) continue;
      const std::string source = "BaseDir:" + path_text(dir);
      // The slicer comes from the name that matched, not from the folder.
      for (const auto& slicer : known_slicers()) {
        for (auto exe : slicer.executables) {
          const fs::path candidate = dir / exe;
          if (is_file(candidate)) out.push_back({std::string(slicer.name), path_text(candidate), source});
        }
      }
      for (const auto& entry : list_folder(dir)) {
        const std::string file_name = entry.path().filename().string();
        if (auto name = appimage_slicer(file_name); name && is_file(entry.path())) {
          out.push_back({*name, path_text(entry.path()), source});
        }
      }
    }
  }
}

namespace {

// The file a path leads to (links followed), so that two names of one file
// (/bin and /usr/bin on a merged /usr, a linked folder) count once; the text
// itself when the file cannot be examined.
std::string file_identity(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "path:" + ascii_lower(path);
  return "file:" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

}  // namespace

std::vector<SlicerInstallation> locate_slicer_executables(const DetectionEnv& env) {
  const SlicerNameLookup lookup;
  std::vector<SlicerInstallation> found;
  search_desktop_entries(env, lookup, found);
  search_program_folders(env, found);
  search_volumes(env, lookup, found);

  std::vector<SlicerInstallation> unique;
  std::set<std::string> seen_paths;
  std::set<std::string> seen_files;
  for (auto& f : found) {
    const bool new_path = seen_paths.insert(ascii_lower(f.exe_path)).second;
    const bool new_file = seen_files.insert(file_identity(f.exe_path)).second;
    if (new_path && new_file) unique.push_back(std::move(f));
  }
  return unique;
}

nlohmann::ordered_json find_slicer_installations(CommandContext& ctx, const CommandArgs&) {
  nlohmann::ordered_json result = nlohmann::ordered_json::array();
  for (const auto& f : locate_slicer_executables(detection_env_from(ctx.app.folders()))) {
    result.push_back(f.to_json());
  }
  return result;
}

}  // namespace quorvane::slicer
