// The file facility: every path passes the scope of its operation first and
// the operation then acts on the resolved path, never on the raw text.
#include "host/facilities/facility_parts.h"
#include "host/facilities/fs/fs_files.h"
#include "host/facilities/fs/fs_watch.h"
#include "host/facilities/support/facility_support.h"

namespace quorvane::host {
namespace fs = std::filesystem;
namespace {

// Turns the scope's answer into a path or an exception: a text in the variant is the refusal,
// otherwise it holds the resolved path. Operations that act on a directory entry itself (lstat,
// exists, remove, rename) pass follow_last as false.
fs::path admitted(const Scopes& scopes, const std::string& op, const std::string& raw, bool follow_last = true) {
  auto out = scopes.check_path(op, raw, follow_last);
  if (auto* refusal = std::get_if<std::string>(&out)) throw FacilityError(*refusal);
  return std::get<fs::path>(out);
}

// Checks under the name of the operation being called, so the same path can be admitted for one
// operation and refused for another.
fs::path admitted_arg(const Scopes& s, const FacilityCall& c, const char* key, bool follow_last = true) {
  return admitted(s, c.op, arg_text(c.args, key), follow_last);
}

}  // namespace

// The handlers outlive this call, so each captures the shared scopes pointer by value.
void register_fs_facility(FacilityRegistry& registry, const HostEnv& env, ScopesPtr scopes) {
  using nlohmann::ordered_json;
  // Prefixes the name and wraps the body with the runtime's blocking handler, since these bodies
  // make blocking file system calls.
  auto add = [&](const std::string& name, FacilityBody body) {
    registry.add("fs|" + name, blocking_handler(env.runtime, std::move(body)));
  };

  add("read_text_file", [scopes](const FacilityCall& c) -> ordered_json {
    auto p = admitted_arg(*scopes, c, "path");
    std::string text = fs_ops::read_all(p);
    // The text is returned as a JSON string, which must be UTF-8; other content has to go through
    // read_file.
    if (!is_valid_utf8(text)) throw FacilityError("file is not UTF-8 text: " + p.string());
    return text;
  });
  add("read_file", [scopes](const FacilityCall& c) -> ordered_json {
    // Bytes travel as base64 because JSON has no binary type. Without length the read runs to the
    // end of the file, and without offset it starts at 0.
    return base64_encode(fs_ops::read_all(admitted_arg(*scopes, c, "path"), opt_u64(c.args, "length"),
                                          opt_u64(c.args, "offset").value_or(0)));
  });
  add("write_text_file", [scopes](const FacilityCall& c) -> ordered_json {
    auto p = admitted_arg(*scopes, c, "path");
    // By default the file is created if missing and its old contents are replaced; append keeps
    // them.
    fs_ops::write_all(p, arg_text(c.args, "contents"), opt_bool(c.args, "append", false),
                      opt_bool(c.args, "create", true));
    return nullptr;
  });
  add("write_file", [scopes](const FacilityCall& c) -> ordered_json {
    auto p = admitted_arg(*scopes, c, "path");
    // The data is decoded before write_all opens the file, so if decoding throws, the existing
    // contents are not truncated.
    fs_ops::write_all(p, base64_decode(arg_text(c.args, "data")), opt_bool(c.args, "append", false),
                      opt_bool(c.args, "create", true));
    return nullptr;
  });
  add("read_dir",
      [scopes](const FacilityCall& c) -> ordered_json { return fs_ops::read_dir(admitted_arg(*scopes, c, "path")); });
  add("stat", [scopes](const FacilityCall& c) -> ordered_json {
    return fs_ops::stat_of(admitted_arg(*scopes, c, "path"), true);
  });
  add("lstat", [scopes](const FacilityCall& c) -> ordered_json {
    // Both the scope check and the stat leave a final link unfollowed, so the answer describes the
    // link; the two flags must stay in step.
    return fs_ops::stat_of(admitted_arg(*scopes, c, "path", false), false);
  });
  add("exists", [scopes](const FacilityCall& c) -> ordered_json {
    std::error_code ec;
    // A dangling link counts as existing because the link itself is examined. A status error such
    // as denied access answers false instead of failing, but a scope refusal still throws.
    return fs::exists(fs::symlink_status(admitted_arg(*scopes, c, "path", false), ec));
  });
  add("mkdir", [scopes](const FacilityCall& c) -> ordered_json {
    fs_ops::make_dir(admitted_arg(*scopes, c, "path"), opt_bool(c.args, "recursive", false));
    return nullptr;
  });
  add("remove", [scopes](const FacilityCall& c) -> ordered_json {
    // A link is removed itself; its target is not touched.
    fs_ops::remove(admitted_arg(*scopes, c, "path", false), opt_bool(c.args, "recursive", false));
    return nullptr;
  });
  add("rename", [scopes](const FacilityCall& c) -> ordered_json {
    // Both names are admitted before anything moves, so a refused newPath leaves the old entry in
    // place.
    fs_ops::rename(admitted_arg(*scopes, c, "oldPath", false), admitted_arg(*scopes, c, "newPath", false));
    return nullptr;
  });
  add("copy_file", [scopes](const FacilityCall& c) -> ordered_json {
    fs_ops::copy_file(admitted_arg(*scopes, c, "fromPath"), admitted_arg(*scopes, c, "toPath"));
    return nullptr;
  });
  add("truncate", [scopes](const FacilityCall& c) -> ordered_json {
    // A missing len counts as 0 and empties the file.
    fs_ops::truncate(admitted_arg(*scopes, c, "path"), opt_u64(c.args, "len").value_or(0));
    return nullptr;
  });

  // Shared by watch and unwatch, so an id returned by one can be found by the other; the two
  // handlers keep the watcher alive.
  auto watcher = std::make_shared<FsWatcher>(env.app);
  add("watch", [scopes, watcher](const FacilityCall& c) -> ordered_json {
    std::vector<fs::path> paths;
    // Every path, from the list and from the single path argument, is admitted before the watch
    // starts, so one refusal means that nothing is watched.
    for (const auto& raw : arg_text_list(c.args, "paths")) paths.push_back(admitted(*scopes, c.op, raw));
    if (auto one = opt_text(c.args, "path")) paths.push_back(admitted(*scopes, c.op, *one));
    if (paths.empty()) throw FacilityError("missing argument paths");
    auto event = opt_text(c.args, "event").value_or("");
    // The page names its own event so it can listen before the first change;
    // the prefix keeps it from posing as one of the core's events.
    if (!event.empty() && event.rfind("fs://watch/", 0) != 0)
      throw FacilityError("watch event must start with fs://watch/");
    return watcher->watch(paths, opt_bool(c.args, "recursive", false), event);
  });
  add("unwatch", [watcher](const FacilityCall& c) -> ordered_json {
    auto id = opt_u64(c.args, "id");
    if (!id) throw FacilityError("missing argument id");
    // An unknown id is an error, so stopping the same watch twice fails the second time.
    if (!watcher->unwatch(*id)) throw FacilityError("no watch with id " + std::to_string(*id));
    return nullptr;
  });
}

}  // namespace quorvane::host
