#pragma once
#include <filesystem>

namespace quorvane {

// The per-user folders, in their Linux meaning. All application folders are
// named after the identifier "com.quorvane.desktop".
struct Folders {
  std::filesystem::path app_data;    // $APPDATA = $APPCONFIG = $APPLOCALDATA (database lives here)
  std::filesystem::path app_cache;   // $APPCACHE
  std::filesystem::path app_log;     // $APPLOG
  std::filesystem::path data;        // $DATA: where slicers keep roaming profiles
  std::filesystem::path local_data;  // $LOCALDATA
  std::filesystem::path home;        // the user's home folder
  std::filesystem::path resources;   // folder of the executable (sidecars live in binaries/ below it)
};

inline constexpr const char* kAppIdentifier = "com.quorvane.desktop";

// Reads HOME and the XDG_* variables; nothing is created.
Folders resolve_folders();

// The folder that holds the running executable (from /proc/self/exe).
std::filesystem::path executable_dir();

}  // namespace quorvane
