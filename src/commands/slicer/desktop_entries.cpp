// Phase 1 of the slicer search: the menu's desktop entries, whose Exec and
// TryExec lines name the programs they start.
#include "commands/slicer/detection_phases.h"
#include "commands/slicer/slicer_text.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace quorvane::slicer {

namespace fs = std::filesystem;

namespace {

// Splits an Exec value into words the way desktop entries quote them:
// blanks separate words, double quotes group, a backslash escapes inside quotes.
std::vector<std::string> exec_words(std::string_view value) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false, quoted = false;
  for (size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (quoted) {
      if (c == '\\' && i + 1 < value.size()) {
        word += value[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        word += c;
      }
    } else if (c == ' ' || c == '\t') {
      if (in_word) words.push_back(std::move(word));
      word.clear();
      in_word = false;
    } else {
      in_word = true;
      if (c == '"') {
        quoted = true;
      } else {
        word += c;
      }
    }
  }
  if (in_word) words.push_back(std::move(word));
  return words;
}

// The program texts an entry names: every word of its Exec lines (so a
// wrapper such as "env A=1 /opt/x/prusa-slicer" still counts) and its TryExec values.
std::vector<std::string> entry_candidates(const std::string& contents) {
  std::vector<std::string> out;
  std::istringstream lines(contents);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string_view key = trim_space(std::string_view(line).substr(0, eq));
    const std::string_view value = trim_space(std::string_view(line).substr(eq + 1));
    if (key == "TryExec") {
      out.emplace_back(value);
    } else if (key == "Exec") {
      for (auto& w : exec_words(value)) out.push_back(std::move(w));
    }
  }
  return out;
}

// A bare program name is found through PATH, as the menu would start it.
std::optional<fs::path> resolve_program(const std::string& text, const DetectionEnv& env) {
  if (text.find('/') != std::string::npos) {
    fs::path p(text);
    if (!p.is_absolute() || !exists_at(p)) return std::nullopt;
    return p;
  }
  for (const auto& dir : env.path_dirs) {
    if (is_file(dir / text)) return dir / text;
  }
  return std::nullopt;
}

}  // namespace

std::vector<fs::path> start_menu_program_dirs(const DetectionEnv& env) {
  std::vector<fs::path> dirs;
  if (!env.local_data.empty()) {
    dirs.push_back(env.local_data / "applications");
    dirs.push_back(env.local_data / "flatpak/exports/share/applications");
  }
  for (const char* sys : {"usr/local/share/applications", "usr/share/applications",
                          "var/lib/flatpak/exports/share/applications", "var/lib/snapd/desktop/applications"}) {
    dirs.push_back(env.root / sys);
  }
  return dirs;
}

void collect_shortcut_files(const fs::path& dir, int depth, std::vector<fs::path>& out) {
  if (depth <= 0) return;
  for (const auto& entry : list_folder(dir)) {
    if (is_folder(entry.path())) {
      collect_shortcut_files(entry.path(), depth - 1, out);
    } else if (ends_with_ci(entry.path().filename().native(), ".desktop")) {
      out.push_back(entry.path());
    }
  }
}

void search_desktop_entries(const DetectionEnv& env, const SlicerNameLookup& lookup,
                            std::vector<SlicerInstallation>& out) {
  std::vector<fs::path> entries;
  for (const auto& dir : start_menu_program_dirs(env)) collect_shortcut_files(dir, 5, entries);
  for (const auto& file : entries) {
    std::ifstream in(file, std::ios::binary);
    if (!in) continue;
    const std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) continue;
    for (const auto& candidate : entry_candidates(contents)) {
      const auto slash = candidate.find_last_of('/');
      const std::string base = slash == std::string::npos ? candidate : candidate.substr(slash + 1);
      auto name = lookup.find(base);
      if (!name) continue;
      auto program = resolve_program(candidate, env);
      if (!program) continue;
      out.push_back({*name, path_text(*program), "StartMenu:" + path_text(file)});
    }
  }
}

}  // namespace quorvane::slicer
