#include "commands/slicer/sidecar.h"

#include "lib/command_error.h"

#include <array>
#include <string_view>

namespace quorvane::slicer {

namespace {
constexpr std::array<std::string_view, 3> kSidecars{"prusa-slicer-console", "orca-slicer-console",
                                                    "bambu-studio-console"};
constexpr std::string_view kFolder = "binaries/";
}  // namespace

std::filesystem::path sidecar_program(const Folders& folders, const std::string& name) {
  std::string_view base(name);
  if (base.starts_with(kFolder)) base.remove_prefix(kFolder.size());
  for (auto known : kSidecars) {
    if (base == known) return folders.resources / "binaries" / std::string(known);
  }
  throw CommandError("Failed to create sidecar '" + name +
                     "': not a sidecar of this application (known: binaries/prusa-slicer-console, "
                     "binaries/orca-slicer-console, binaries/bambu-studio-console)");
}

}  // namespace quorvane::slicer
