#pragma once
#include "lib/app_handle.h"

#include <chrono>
#include <filesystem>
#include <string>

namespace quorvane::slicer {

// Body of a watcher thread: remembers every entry of `dir` listed so far and
// emits "slicer://new-file" with the path of each new ".stl", ".3mf" or
// ".gcode" entry. Wakes on inotify events and at least every `period` (which
// also covers a folder that disappears and comes back). Never returns.
[[noreturn]] void directory_watcher_thread(AppHandle& app, std::filesystem::path dir,
                                           std::chrono::milliseconds period = std::chrono::milliseconds(3000));

// Starts a detached watcher for `dir` unless one already watches the same
// folder; false when it was already watched. The first listing is taken
// before it returns, so a file saved right after the call is reported.
bool start_directory_watcher(AppHandle& app, const std::filesystem::path& dir);

// True when the text after the last "." of the whole path, in lower case, is a reported kind.
bool is_reported_kind(const std::string& path_text);

}  // namespace quorvane::slicer
