/*
 * Holds the table of slicer families and matches program file names against it. The lookup
 * flattens the executable names into a lower-case map and tries that first; a miss falls through
 * to the AppImage prefixes. Both tables are static, so the returned spans stay valid for the whole
 * run.
 */
#include "commands/slicer/known_slicers.h"

#include "commands/slicer/slicer_text.h"

#include <array>

namespace quorvane::slicer {

std::span<const KnownSlicer> known_slicers() {
  static const std::array<KnownSlicer, 5> table{{
      {"PrusaSlicer",
       {"prusa-slicer", "prusa-slicer-console", "PrusaSlicer", "com.prusa3d.PrusaSlicer"},
       {"prusaslicer", "prusa-slicer"}},
      {"OrcaSlicer",
       {"orca-slicer", "orca-slicer-console", "OrcaSlicer", "io.github.softfever.OrcaSlicer"},
       {"orcaslicer", "orca-slicer", "orca_slicer"}},
      {"BambuStudio",
       {"bambu-studio", "BambuStudio", "com.bambulab.BambuStudio"},
       {"bambu_studio", "bambustudio", "bambu-studio"}},
      {"AnycubicSlicerNext",
       {"AnycubicSlicerNext", "anycubic-slicer-next", "AnycubicSlicer"},
       {"anycubicslicer", "anycubic_slicer", "anycubic-slicer"}},
      {"Cura",
       {"Ultimaker-Cura", "UltiMaker-Cura", "cura", "com.ultimaker.cura"},
       {"ultimaker-cura", "ultimaker_cura", "cura"}},
  }};
  return table;
}

std::span<const std::string_view> vendor_folder_names() {
  // An entry with a slash is a path of two folders; "Prusa3D/PrusaSlicer" stands before "Prusa3D"
  // so that the narrower folder is tried first.
  static constexpr std::array<std::string_view, 15> names{
      "AnycubicSlicerNext",
      "Anycubic Slicer Next",
      "AnycubicSlicer",
      "Anycubic/AnycubicSlicerNext",
      "Bambu Studio",
      "BambuStudio",
      "OrcaSlicer",
      "Orca Slicer",
      "Prusa3D/PrusaSlicer",
      "Prusa3D",
      "Prusa Research/PrusaSlicer",
      "PrusaSlicer",
      "Ultimaker Cura",
      "UltiMaker Cura",
      "cura",
  };
  return names;
}

std::optional<std::string> appimage_slicer(std::string_view file_name) {
  // Prefixes are compared with the lowered name, so they must be lower case:
  // "OrcaSlicer_V2.AppImage" becomes "orcaslicer_v2.appimage" and matches "orcaslicer".
  const std::string lower = ascii_lower(file_name);
  if (!lower.ends_with(".appimage")) return std::nullopt;
  for (const auto& s : known_slicers()) {
    for (auto prefix : s.appimage_prefixes) {
      if (lower.starts_with(prefix)) return std::string(s.name);
    }
  }
  return std::nullopt;
}

SlicerNameLookup::SlicerNameLookup() {
  for (const auto& s : known_slicers()) {
    // emplace keeps the first entry for a key. "Ultimaker-Cura" and "UltiMaker-Cura" both lower to
    // "ultimaker-cura", so the second adds nothing. A name shared by two families would go to the
    // earlier one.
    for (auto exe : s.executables) by_name_.emplace(ascii_lower(exe), std::string(s.name));
  }
}

std::optional<std::string> SlicerNameLookup::find(std::string_view file_name) const {
  if (auto it = by_name_.find(ascii_lower(file_name)); it != by_name_.end()) return it->second;
  return appimage_slicer(file_name);
}

}  // namespace quorvane::slicer
