/*
 * Looks for two helper programs in one folder, set at build time unless the environment names
 * another.
 */
#include "host/window/webview_runtime.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef QUORVANE_WEBKIT_HELPER_DIR
#define QUORVANE_WEBKIT_HELPER_DIR "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1"
#endif

namespace quorvane::host {

bool webview_runtime_present() {
  std::string dir = QUORVANE_WEBKIT_HELPER_DIR;
  if (const char* v = std::getenv("QUORVANE_WEBKIT_HELPER_DIR"); v != nullptr && *v != '\0') dir = v;
  std::error_code ec;
  // With an error code passed, a missing or unreadable folder gives false instead of an exception.
  return std::filesystem::is_regular_file(std::filesystem::path(dir) / "WebKitWebProcess", ec) &&
         std::filesystem::is_regular_file(std::filesystem::path(dir) / "WebKitNetworkProcess", ec);
}

}  // namespace quorvane::host
