/*
 * Decides whether a path, URL or program named in a request is admitted, and returns either the
 * resolved value or a refusal text. Each check gathers the grant's entries for the operation and
 * its facility, resolves the request, and compares the two; a caller should go on with the
 * returned value, as that is what was compared. Files picked and programs detected at run time
 * widen the result, under the mutex m_. One shared Scopes object is published for the process
 * through set_active_scopes().
 */
#include "host/acl/scopes.h"

#include "lib/url_text.h"

#include <unistd.h>

#include <system_error>

namespace quorvane::host {
namespace fs = std::filesystem;
namespace {

// "fs|rename" gives "fs"; a name without a bar is returned whole.
std::string facility_of(std::string_view op) { return std::string(op.substr(0, op.find('|'))); }

fs::path expand_variable(const std::string& pattern, const Folders& f) {
  struct Var {
    const char* name;
    const fs::path* folder;
  };
  // Longest names first so "$APPDATA" is not read as "$APP" + "DATA".
  const Var vars[] = {{"$APPLOCALDATA", &f.app_data},
                      {"$APPCONFIG", &f.app_data},
                      {"$APPCACHE", &f.app_cache},
                      {"$APPDATA", &f.app_data},
                      {"$APPLOG", &f.app_log},
                      {"$LOCALDATA", &f.local_data},
                      {"$DATA", &f.data}};
  for (const auto& v : vars) {
    std::string_view n(v.name);
    // The name must end the pattern or be followed by a slash, so "$DATABASE" is not taken for
    // "$DATA".
    if (pattern.compare(0, n.size(), n) == 0 && (pattern.size() == n.size() || pattern[n.size()] == '/')) {
      // The slash after the name is skipped as well, because appending "/x" to a path would
      // discard the folder and leave just "/x".
      return *v.folder / pattern.substr(std::min(pattern.size(), n.size() + 1));
    }
  }
  return fs::path(pattern);
}

}  // namespace

// With follow_last false only the parent is resolved and the last name is kept, so a link is
// judged by where it stands rather than by its target. An empty last name, "." or ".." is not a
// name that can be kept, so those paths are resolved in full.
fs::path resolve_for_scope(const fs::path& path, bool follow_last) {
  // weakly_canonical resolves ".." after the links before it, as the kernel
  // would; only the part that does not exist yet is normalised by text.
  std::error_code ec;
  fs::path name = path.filename();
  if (!follow_last && !name.empty() && name != "." && name != "..") {
    fs::path parent = fs::weakly_canonical(path.parent_path(), ec);
    return (ec ? path.parent_path().lexically_normal() : parent) / name;
  }
  fs::path out = fs::weakly_canonical(path, ec);
  return ec ? path.lexically_normal() : out;
}

// Compares whole components, not characters: "/a/bc" is not within "/a/b". "/a/b/c" is within
// "/a/b" only when tree is set; without it the two paths must be equal. Both sides should already
// be resolved, since links and ".." are not interpreted here.
bool path_within(const fs::path& path, const fs::path& base, bool tree) {
  auto pi = path.begin();
  for (auto bi = base.begin(); bi != base.end(); ++bi, ++pi) {
    if (bi->empty()) continue;  // trailing separator
    if (pi == path.end() || *pi != *bi) return false;
  }
  while (pi != path.end() && pi->empty()) ++pi;
  return pi == path.end() || tree;
}

// The list's path is built from the resolved data folder because host_only() compares it with
// resolved request paths.
Scopes::Scopes(const Grant& grant, Folders folders)
    : grant_(grant),
      folders_(std::move(folders)),
      remembered_(resolve_for_scope(folders_.app_data, true) / "picked-programs.json") {}

bool Scopes::host_only(std::string_view op, const fs::path& resolved) const {
  const fs::path& file = remembered_.file();
  // PickedPrograms renames the ".part" file over the list, so writing to that name would be as
  // good as writing the list itself.
  if (resolved == file || resolved == fs::path(file.string() + ".part")) return true;
  // The database and what backups and restores make beside it change only
  // through the SQL facility, which checks a file before it becomes the database.
  if (resolved.parent_path() == file.parent_path() && resolved.filename().string().rfind("quorvane.db", 0) == 0)
    return true;
  // Moving or removing the folder that holds it would let a forged copy in.
  return (op == "fs|rename" || op == "fs|remove") && path_within(file, resolved, true);
}

// An operation with no entries of either kind gets an empty list, which admits nothing by itself.
std::vector<nlohmann::json> Scopes::entries(std::string_view op) const {
  std::vector<nlohmann::json> out;
  if (auto it = grant_.command_scopes.find(std::string(op)); it != grant_.command_scopes.end()) {
    out.insert(out.end(), it->second.begin(), it->second.end());
  }
  if (auto it = grant_.facility_scopes.find(facility_of(op)); it != grant_.facility_scopes.end()) {
    out.insert(out.end(), it->second.begin(), it->second.end());
  }
  return out;
}

std::vector<Scopes::PathEntry> Scopes::path_entries(std::string_view op) const {
  std::vector<PathEntry> out;
  for (const auto& e : entries(op)) {
    if (!e.is_object() || !e.contains("path") || !e["path"].is_string()) continue;
    std::string pattern = e["path"].get<std::string>();
    bool tree = pattern.size() >= 3 && pattern.compare(pattern.size() - 3, 3, "/**") == 0;
    if (tree) pattern.resize(pattern.size() - 3);
    // The scope folder is resolved like the request, so a folder reached through
    // a symbolic link (a linked home) still matches its own files.
    out.push_back({resolve_for_scope(expand_variable(pattern, folders_), true), tree});
  }
  return out;
}

Admitted<fs::path> Scopes::check_path(std::string_view op, std::string_view raw, bool follow_last) const {
  std::string shown(raw);
  if (raw.empty()) return std::string("path must not be empty");
  // System calls stop at a NUL byte, so the path opened would be shorter than the path checked.
  if (raw.find('\0') != std::string_view::npos) return "path not allowed on the configured scope: " + shown;
  fs::path p(shown);
  if (!p.is_absolute()) return "path must be absolute: " + shown;
  fs::path resolved = resolve_for_scope(p, follow_last);
  // Must come before both lookups below, so that neither a grant entry nor a picked folder can
  // open the host's own files.
  if (facility_of(op) == "fs" && host_only(op, resolved)) return "path not allowed on the configured scope: " + shown;
  for (const auto& e : path_entries(op)) {
    if (path_within(resolved, e.base, e.tree)) return resolved;
  }
  // Picks made in a dialog count for the file facility alone; other facilities depend on the
  // grant's entries.
  if (facility_of(op) == "fs") {
    std::lock_guard lk(m_);
    for (const auto& e : picked_) {
      if (path_within(resolved, e.base, e.tree)) return resolved;
    }
  }
  return "path not allowed on the configured scope: " + shown;
}

std::optional<std::string> Scopes::check_url(std::string_view op, std::string_view url) const {
  auto admitted = admit_url(op, url);
  if (auto* refusal = std::get_if<std::string>(&admitted); refusal != nullptr) return *refusal;
  return std::nullopt;
}

Admitted<AdmittedUrl> Scopes::admit_url(std::string_view op, std::string_view url) const {
  std::string refusal = "url not allowed on the configured scope: " + url_for_messages(url);
  auto parsed = parse_url(url);
  if (!parsed) return refusal;
  for (const auto& e : entries(op)) {
    if (!e.is_object() || !e.contains("url") || !e["url"].is_string()) continue;
    auto pattern = parse_url_pattern(e["url"].get<std::string>());
    // A pattern that cannot be parsed is passed over and so admits nothing, while the remaining
    // entries are still tried.
    if (!pattern) continue;
    pattern->local_network = e.value("localNetwork", false);
    if (url_matches(*pattern, *parsed))
      return AdmittedUrl{parsed->normalized.empty() ? std::string(url) : parsed->normalized};
  }
  return refusal;
}

fs::path Scopes::sidecar_path(std::string_view name) const { return folders_.resources / fs::path(name); }

Admitted<fs::path> Scopes::check_program(std::string_view op, std::string_view program, bool* sidecar) const {
  if (sidecar) *sidecar = false;
  std::string shown(program);
  std::string refusal = "program not allowed on the configured scope: " + shown;
  if (program.empty() || program.find('\0') != std::string_view::npos) return refusal;
  fs::path requested(shown);
  std::error_code ec;
  // Stays empty for a relative name or a file that does not exist; such a request can then match
  // only a sidecar entry.
  fs::path real = requested.is_absolute() ? fs::canonical(requested, ec) : fs::path{};
  for (const auto& e : entries(op)) {
    if (!e.is_object()) continue;
    if (e.value("sidecar", false) && e.contains("name") && e["name"].is_string()) {
      // A sidecar is asked for by its configured name or its bare file name.
      fs::path name = e["name"].get<std::string>();
      // An entry named "bin/tool" answers to both "bin/tool" and "tool".
      if (requested == name || requested == name.filename()) {
        fs::path file = sidecar_path(name.string());
        // A matching sidecar that cannot be executed ends the search with its own message instead
        // of falling through to later entries.
        if (::access(file.c_str(), X_OK) != 0) return "sidecar program not found: " + file.string();
        if (sidecar) *sidecar = true;
        return file;
      }
    }
    if (real.empty() || ::access(real.c_str(), X_OK) != 0 || !fs::is_regular_file(real, ec)) continue;
    // contains() takes the list's own mutex while m_ is held. Code that holds the list's mutex
    // must therefore not wait for m_, or the two could deadlock.
    std::lock_guard lk(m_);
    if (e.value("detected", "") == "slicer" && detected_.count(real) == 1) return real;
    // Only what was picked as a slicer: any other file a dialog picked (a
    // workbook on a stick that marks every file executable) is no program.
    if (e.value("picked", false) && remembered_.contains(real)) return real;
  }
  return refusal;
}

void Scopes::admit_picked(const fs::path& path, bool tree, bool as_slicer) {
  const fs::path resolved = resolve_for_scope(path, true);
  {
    // Held for the insertion only; remember() below locks for itself and may write to disk.
    std::lock_guard lk(m_);
    picked_.push_back({resolved, tree});
  }
  std::error_code ec;
  // Folders, files not picked as a slicer and files that cannot be executed stay in picked_ alone,
  // which is not written to disk.
  if (as_slicer && !tree && fs::is_regular_file(resolved, ec) && ::access(resolved.c_str(), X_OK) == 0) {
    remembered_.remember(resolved);
  }
}

void Scopes::admit_detected(const fs::path& program) {
  std::error_code ec;
  // check_program() looks up canonical paths, so the program is stored in that form; one that
  // cannot be resolved is dropped silently.
  fs::path real = fs::canonical(program, ec);
  if (ec) return;
  std::lock_guard lk(m_);
  detected_.insert(real);
}

namespace {
// Guards the pointer only; the Scopes object does its own locking.
std::mutex active_m;
std::shared_ptr<Scopes> active;
}  // namespace

// Returns a shared copy, so a caller's object stays alive if another is set meanwhile. The result
// is null until one has been set.
std::shared_ptr<Scopes> active_scopes() {
  std::lock_guard lk(active_m);
  return active;
}

void set_active_scopes(std::shared_ptr<Scopes> scopes) {
  std::lock_guard lk(active_m);
  active = std::move(scopes);
}

// Entries without a text "exe_path" are skipped, and with no active scopes the call does nothing,
// so the scopes must be set before detection results are passed in.
void admit_detected_slicers(const nlohmann::ordered_json& installations) {
  auto scopes = active_scopes();
  if (!scopes || !installations.is_array()) return;
  for (const auto& i : installations) {
    if (i.is_object() && i.contains("exe_path") && i["exe_path"].is_string()) {
      scopes->admit_detected(i["exe_path"].get<std::string>());
    }
  }
}

}  // namespace quorvane::host
