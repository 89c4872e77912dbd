#pragma once
#include "lib/folders.h"

#include <filesystem>
#include <string>

namespace quorvane::slicer {

// The program file of a sidecar named "prusa-slicer-console",
// "orca-slicer-console" or "bambu-studio-console" (with or without the
// "binaries/" prefix): binaries/<name> beside the executable. Any other name
// is refused with "Failed to create sidecar '<name>': <cause>", so that a page
// cannot start arbitrary programs through the slicing commands.
std::filesystem::path sidecar_program(const Folders& folders, const std::string& name);

}  // namespace quorvane::slicer
