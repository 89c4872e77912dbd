// Opens admitted URLs (mailto:, tel:, http:, https:) and reveals files in
// the desktop's file manager, both through xdg-open with one argument.
#include "host/facilities/facility_parts.h"
#include "host/facilities/opener/xdg_open.h"
#include "host/facilities/support/facility_support.h"

namespace quorvane::host {
namespace fs = std::filesystem;

void register_opener_facility(FacilityRegistry& registry, const HostEnv& env, ScopesPtr scopes) {
  using nlohmann::ordered_json;
  registry.add("opener|open_url", blocking_handler(env.runtime, [scopes](const FacilityCall& c) -> ordered_json {
                 std::string url = arg_text(c.args, "url");
                 if (auto refusal = scopes->check_url(c.op, url)) throw FacilityError(*refusal);
                 xdg_open(url);
                 return nullptr;
               }));
  registry.add("opener|reveal_item_in_dir",
               blocking_handler(env.runtime, [scopes](const FacilityCall& c) -> ordered_json {
                 // The opener's scope lists URLs only; a path may be revealed when the page
                 // may see it through the file facility (its folders, the slicer folders,
                 // dialog-picked paths).
                 auto checked = scopes->check_path("fs|exists", arg_text(c.args, "path"), false);
                 if (auto* refusal = std::get_if<std::string>(&checked)) throw FacilityError(*refusal);
                 fs::path p = std::get<fs::path>(checked);
                 std::error_code ec;
                 if (!fs::exists(fs::symlink_status(p, ec))) throw FacilityError("no such file: " + p.string());
                 xdg_open((fs::is_directory(p, ec) ? p : p.parent_path()).string());
                 return nullptr;
               }));
}

}  // namespace quorvane::host
