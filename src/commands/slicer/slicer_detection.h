#pragma once
#include "lib/folders.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace quorvane::slicer {

// One slicer executable found on the computer.
struct SlicerInstallation {
  std::string name;      // slicer name from the known-slicer table
  std::string exe_path;  // the executable's full path
  std::string source;    // "StartMenu:<desktop entry>", "BaseDir:<folder>" or "DriveRoot:<volume>"

  nlohmann::ordered_json to_json() const;
  bool operator==(const SlicerInstallation&) const = default;
};

// Where the search looks. The command fills it from the process; tests point
// every part of it into a temporary tree.
struct DetectionEnv {
  std::filesystem::path root = "/";              // system folders (/usr, /opt, /var, /media, /mnt) lie below it
  std::filesystem::path home;                    // empty: the user's folders are not searched
  std::filesystem::path local_data;              // $LOCALDATA
  std::vector<std::filesystem::path> path_dirs;  // absolute entries of $PATH, in order
  std::string user;                              // login name, for /media/<user> and /run/media/<user>
};

// The environment of this process: folders from `folders`, PATH and the login name.
DetectionEnv detection_env_from(const Folders& folders);

// The whole search: desktop entries, program folders, mounted volumes, then
// duplicates (same path ignoring ASCII case, or another name of the same
// file) dropped, first find kept.
std::vector<SlicerInstallation> locate_slicer_executables(const DetectionEnv& env);

// Folders holding desktop entries (the Linux menu's shortcuts), user's first.
std::vector<std::filesystem::path> start_menu_program_dirs(const DetectionEnv& env);

// Appends the ".desktop" files below `dir` (any case), searching `depth`
// levels including `dir` itself; unreadable folders are passed over.
void collect_shortcut_files(const std::filesystem::path& dir, int depth, std::vector<std::filesystem::path>& out);

// Base folders of the program-folder search, in order, without repeats.
std::vector<std::filesystem::path> program_base_dirs(const DetectionEnv& env);

// Mounted volumes searched like drive roots, in order.
std::vector<std::filesystem::path> volume_roots(const DetectionEnv& env);

// The entries of a folder sorted by name; empty when it cannot be listed.
std::vector<std::filesystem::directory_entry> list_folder(const std::filesystem::path& dir);

}  // namespace quorvane::slicer
