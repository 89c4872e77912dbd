#pragma once
#include "host/acl/grant.h"
#include "host/acl/picked_programs.h"
#include "host/acl/url_scope.h"
#include "lib/folders.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quorvane::host {

// A path, URL or program that a scope admitted (the resolved form to act on),
// or the refusal text.
template <class T>
using Admitted = std::variant<T, std::string>;

// A URL the fetch scope admitted, normalised as it is to be sent.
struct AdmittedUrl {
  std::string text;
};

// The merged scopes of the grant with the path variables resolved for this
// user, plus what the run has admitted since: dialog-picked paths and the
// slicer executables that detection found. Safe from any thread.
class Scopes {
 public:
  Scopes(const Grant& grant, Folders folders);

  // Checks a path for `op` ("fs|read_text_file"). The path must be absolute; it
  // is resolved with symbolic links followed (the last component too unless
  // `follow_last` is false, for operations on a link itself) before matching.
  Admitted<std::filesystem::path> check_path(std::string_view op, std::string_view path, bool follow_last = true) const;

  // The URL normalised as it is to be sent, or the refusal text ("url not
  // allowed on the configured scope: " + the URL without user, query or fragment).
  Admitted<AdmittedUrl> admit_url(std::string_view op, std::string_view url) const;
  // Refusal text or nullopt.
  std::optional<std::string> check_url(std::string_view op, std::string_view url) const;

  // A sidecar name or an executable's path, resolved to the file to run.
  // `sidecar`, when given, tells whether it is one of the sidecars.
  Admitted<std::filesystem::path> check_program(std::string_view op, std::string_view program,
                                                bool* sidecar = nullptr) const;

  // Admits a path the user picked in a dialog (a picked folder with its tree).
  // An executable picked as a slicer is also admitted to run, in later runs too.
  void admit_picked(const std::filesystem::path& path, bool tree, bool as_slicer = false);
  // Admits a slicer executable found by slicer detection.
  void admit_detected(const std::filesystem::path& program);

  const Folders& folders() const { return folders_; }
  // The sidecar names of the configuration ("binaries/prusa-slicer-console").
  std::filesystem::path sidecar_path(std::string_view name) const;

 private:
  struct PathEntry {
    std::filesystem::path base;
    bool tree = false;
  };
  std::vector<PathEntry> path_entries(std::string_view op) const;
  std::vector<nlohmann::json> entries(std::string_view op) const;
  // The host's own files in the data folder, out of the file facility's reach.
  bool host_only(std::string_view op, const std::filesystem::path& resolved) const;

  const Grant& grant_;
  Folders folders_;
  mutable std::mutex m_;
  std::vector<PathEntry> picked_;
  std::set<std::filesystem::path> detected_;
  PickedPrograms remembered_;
};

// Resolves a path for scope matching: absolute, `.` and `..` removed, and
// every existing component's symbolic links followed.
std::filesystem::path resolve_for_scope(const std::filesystem::path& path, bool follow_last);

// True when `path` is `base` itself or, with `tree`, anything below it.
bool path_within(const std::filesystem::path& path, const std::filesystem::path& base, bool tree);

// The scopes of the running host (set by register_facilities); null before.
std::shared_ptr<Scopes> active_scopes();
void set_active_scopes(std::shared_ptr<Scopes> scopes);

// Admits every `exe_path` of a slicer detection result to shell spawn.
void admit_detected_slicers(const nlohmann::ordered_json& installations);

}  // namespace quorvane::host
