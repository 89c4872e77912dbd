// Path computations on text only: nothing here touches the file system, so
// no scope applies (the file facility checks whatever path is used later).
#include "host/facilities/facility_parts.h"
#include "host/facilities/support/facility_support.h"

#include <cstdlib>

namespace quorvane::host {
namespace fs = std::filesystem;
namespace {

// The common output form: "a/b/../c/" gives "a/c", an empty path gives ".", and "/" keeps its
// slash. The handlers that split paths run it first, so a trailing slash does not yield an empty
// last name.
std::string shown(fs::path p) {
  std::string s = p.lexically_normal().string();
  if (s.size() > 1 && s.back() == '/') s.pop_back();
  return s.empty() ? "." : s;
}

fs::path xdg_user_dir(const Folders& f, const char* env, const char* fallback) {
  const char* v = std::getenv(env);
  // Only an absolute value is used; an unset, empty or relative one falls back to a folder under
  // home.
  if (v != nullptr && *v == '/') return v;
  return f.home / fallback;
}

// The folder variables the page may resolve, in their Linux meaning.
fs::path directory_named(const std::string& name, const Folders& f) {
  if (name == "AppConfig" || name == "AppData" || name == "AppLocalData") return f.app_data;
  if (name == "AppCache") return f.app_cache;
  if (name == "AppLog") return f.app_log;
  if (name == "Data" || name == "Config") return f.data;
  if (name == "LocalData") return f.local_data;
  // The shared cache folder is taken as the parent of the application's own.
  if (name == "Cache") return f.app_cache.parent_path();
  if (name == "Home") return f.home;
  if (name == "Resource") return f.resources;
  if (name == "Temp") {
    const char* t = std::getenv("TMPDIR");
    // A relative TMPDIR would depend on the working directory, so it is ignored in favour of /tmp.
    return t != nullptr && *t == '/' ? fs::path(t) : fs::path("/tmp");
  }
  if (name == "Desktop") return xdg_user_dir(f, "XDG_DESKTOP_DIR", "Desktop");
  if (name == "Document") return xdg_user_dir(f, "XDG_DOCUMENTS_DIR", "Documents");
  if (name == "Download") return xdg_user_dir(f, "XDG_DOWNLOAD_DIR", "Downloads");
  if (name == "Picture") return xdg_user_dir(f, "XDG_PICTURES_DIR", "Pictures");
  throw FacilityError("unknown directory: " + name);
}

}  // namespace

void register_path_facility(FacilityRegistry& registry, const HostEnv& env) {
  using nlohmann::ordered_json;
  auto add = [&](const std::string& name, FacilityBody body) {
    registry.add("path|" + name, inline_handler(std::move(body)));
  };
  add("join", [](const FacilityCall& c) -> ordered_json {
    fs::path out;
    // Joining appends: a later absolute part does not restart the path.
    for (const auto& part : arg_text_list(c.args, "paths")) {
      // relative_path() strips the root: "a" and "/b" give "a/b", where a plain / would give "/b".
      // The first non-empty part is kept whole, so a leading "/" there survives.
      out = out.empty() ? fs::path(part) : out / fs::path(part).relative_path();
    }
    return shown(out);
  });
  add("normalize", [](const FacilityCall& c) -> ordered_json { return shown(arg_text(c.args, "path")); });
  add("resolve", [](const FacilityCall& c) -> ordered_json {
    // Starts from the process's working directory, so relative parts give an absolute result.
    fs::path out = fs::current_path();
    for (const auto& part : arg_text_list(c.args, "paths")) out /= part;  // an absolute part restarts
    return shown(out);
  });
  add("basename", [](const FacilityCall& c) -> ordered_json {
    std::string name = fs::path(shown(arg_text(c.args, "path"))).filename().string();
    auto ext = opt_text(c.args, "ext");
    // The name must be longer than the suffix: "b.txt" with ".txt" gives "b", but a file called
    // ".txt" stays whole. The suffix is matched as plain text, so "txt" would leave "b.".
    if (ext && !ext->empty() && name.size() > ext->size() &&
        name.compare(name.size() - ext->size(), ext->size(), *ext) == 0) {
      name.resize(name.size() - ext->size());
    }
    return name;
  });
  add("dirname", [](const FacilityCall& c) -> ordered_json {
    fs::path p = shown(arg_text(c.args, "path"));
    // "a/b" gives "a", a bare "a" gives ".", and "/" has no relative part, so it is its own
    // parent.
    return p.has_relative_path() ? shown(p.parent_path().empty() ? "." : p.parent_path()) : p.string();
  });
  add("extname", [](const FacilityCall& c) -> ordered_json {
    // Just the last suffix counts: "a.tar.gz" gives "gz". A leading dot starts no extension, so
    // ".profile" gives "".
    std::string ext = fs::path(shown(arg_text(c.args, "path"))).extension().string();
    return ext.empty() ? ext : ext.substr(1);  // without the dot; "" when there is none
  });
  add("is_absolute",
      [](const FacilityCall& c) -> ordered_json { return fs::path(arg_text(c.args, "path")).is_absolute(); });
  // Copied into the handler, which runs after this function has returned and should not rely on
  // env still existing.
  Folders folders = env.folders;
  add("resolve_directory", [folders](const FacilityCall& c) -> ordered_json {
    fs::path base = directory_named(arg_text(c.args, "directory"), folders);
    auto rest = opt_text(c.args, "path");
    if (!rest || rest->empty()) return shown(base);
    // Stripping the root keeps "/x" under the base instead of replacing it.
    fs::path joined = (base / fs::path(*rest).relative_path()).lexically_normal();
    // A relative part such as "../x" must not step out of the named folder.
    auto rel = joined.lexically_relative(base.lexically_normal());
    // With base /srv/app, "../x" becomes /srv/x, whose relative form "../x" starts with ".." and
    // is refused; "a/../b" stays inside and passes.
    if (rel.empty() || *rel.begin() == "..") throw FacilityError("path leaves the directory: " + *rest);
    return shown(joined);
  });
}

}  // namespace quorvane::host
