#pragma once
// The phases of the slicer search; each appends to one result list.
#include "commands/slicer/known_slicers.h"
#include "commands/slicer/slicer_detection.h"

namespace quorvane::slicer {

void search_desktop_entries(const DetectionEnv& env, const SlicerNameLookup& lookup,
                            std::vector<SlicerInstallation>& out);
void search_program_folders(const DetectionEnv& env, std::vector<SlicerInstallation>& out);
void search_volumes(const DetectionEnv& env, const SlicerNameLookup& lookup, std::vector<SlicerInstallation>& out);

// True when `p` is a folder or a regular file (links followed), without throwing.
bool is_folder(const std::filesystem::path& p);
bool is_file(const std::filesystem::path& p);
bool exists_at(const std::filesystem::path& p);

}  // namespace quorvane::slicer
