// Phase 3 of the slicer search: mounted volumes, the Linux counterpart of
// drive roots. Only likely folders are walked, and only a few levels deep.
#include "commands/slicer/detection_phases.h"
#include "commands/slicer/slicer_text.h"

#include <array>
#include <set>
#include <utility>

namespace quorvane::slicer {

namespace fs = std::filesystem;

namespace {

// All three tables are compared with a lower-cased folder name, so their entries must be lower
// case.
constexpr std::array<std::string_view, 6> kSkippedNames{
    "system volume information", "recovery", "perflogs", "msocache", "windows", "lost+found"};
constexpr std::array<std::string_view, 6> kDeepWords{"slicer", "prusa", "bambu", "anycubic", "orca", "cura"};
constexpr std::array<std::string_view, 11> kDeepNames{
    "3d", "apps", "druk", "tools", "druk3d", "3dprint", "portable", "software", "programs", "3d_print", "portableapps"};

// How deep a top folder of a volume is searched; 0 means skipped.
int top_folder_depth(const std::string& lower) {
  if (lower.starts_with('.') || lower.starts_with('$')) return 0;
  for (auto n : kSkippedNames) {
    if (lower == n) return 0;
  }
  for (auto w : kDeepWords) {
    // Matches anywhere in the name, so "prusaslicer-2.7" gets 4, while the lists before and after
    // need the whole name: "windows" is skipped but "windows-old" gets 3.
    if (lower.find(w) != std::string::npos) return 4;
  }
  for (auto n : kDeepNames) {
    if (lower == n) return 4;
  }
  return 3;
}

// Appends the folders directly inside `dir`, leaving out the one named `except`; an empty `except`
// leaves out nothing.
void append_children(const fs::path& dir, const std::string& except, std::vector<fs::path>& out) {
  for (const auto& e : list_folder(dir)) {
    if (e.path().filename() == except || !is_folder(e.path())) continue;
    out.push_back(e.path());
  }
}

}  // namespace

std::vector<fs::path> volume_roots(const DetectionEnv& env) {
  std::vector<fs::path> roots;
  if (!env.user.empty()) {
    append_children(env.root / "media" / env.user, "", roots);
    append_children(env.root / "run/media" / env.user, "", roots);
  }
  // The user's own folder is left out here because its children were added above; otherwise it
  // would count as a volume itself.
  append_children(env.root / "media", env.user, roots);
  append_children(env.root / "mnt", "", roots);
  return roots;
}

void search_volumes(const DetectionEnv& env, const SlicerNameLookup& lookup, std::vector<SlicerInstallation>& out) {
  for (const auto& root : volume_roots(env)) {
    const std::string source = "DriveRoot:" + path_text(root);
    for (const auto& top : list_folder(root)) {
      const std::string raw_name = top.path().filename().native();
      // Files lying directly in the volume's root are passed over, and the UTF-8 test on folder
      // names applies to this top level alone.
      if (!is_folder(top.path()) || !is_valid_utf8(raw_name)) continue;
      const int depth = top_folder_depth(ascii_lower(raw_name));
      if (depth == 0) continue;
      // An explicit stack replaces recursion. Each folder carries the number of levels still
      // allowed below it: a top folder with 3 has its own files read and those of folders up to
      // three levels down. The folder pushed last is searched first.
      std::vector<std::pair<fs::path, int>> stack{{top.path(), depth}};
      while (!stack.empty()) {
        auto [dir, budget] = std::move(stack.back());
        stack.pop_back();
        for (const auto& e : list_folder(dir)) {
          // At budget 0 a folder's files are still looked up, but its subfolders are no longer
          // pushed.
          if (budget > 0 && is_folder(e.path())) {
            stack.emplace_back(e.path(), budget - 1);
          } else if (is_file(e.path())) {
            const std::string file_name = e.path().filename().native();
            if (auto name = lookup.find(is_valid_utf8(file_name) ? file_name : std::string())) {
              out.push_back({*name, path_text(e.path()), source});
            }
          }
        }
      }
    }
  }
}

}  // namespace quorvane::slicer
