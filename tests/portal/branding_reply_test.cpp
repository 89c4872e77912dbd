// The branding route's kept reply: it follows every change of the record,
// a change of one field or of a value between absent and empty included.
#include "commands/portal/branding.h"
#include "commands/portal/branding_reply_cache.h"
#include "commands/portal/portal_http.h"

#include <gtest/gtest.h>

#include <functional>

namespace quorvane::portal {
namespace {

// Every optional field is set, so a case can empty, remove or alter any one of them.
PortalBrandingData full() {
  return PortalBrandingData{"Farm", std::string("https://farm.example/logo.png"), std::string("#2563eb"),
                            std::string("#f59e0b"), std::string("body{margin:0}")};
}

struct ChangeCase {
  const char* name;
  std::function<void(PortalBrandingData&)> change;
};

// Each case asks for the full record, the changed one and the full one again, and compares every
// answer with a reply built without the cache. A stale reply would differ in its body, and often
// in its length too: the style sheet case grows from 14 to 15 bytes.
TEST(BrandingReplyCache, ReplyFollowsEveryChangeOfTheRecord) {
  const ChangeCase cases[] = {
      {"the same record", [](PortalBrandingData&) {}},
      {"company name", [](PortalBrandingData& b) { b.company_name = "Farm 2"; }},
      {"company name emptied", [](PortalBrandingData& b) { b.company_name.clear(); }},
      {"logo absent", [](PortalBrandingData& b) { b.logo_url.reset(); }},
      {"logo empty", [](PortalBrandingData& b) { b.logo_url = ""; }},
      {"primary colour", [](PortalBrandingData& b) { b.primary_color = "#000000"; }},
      {"accent colour absent", [](PortalBrandingData& b) { b.accent_color.reset(); }},
      {"style sheet one byte longer", [](PortalBrandingData& b) { *b.custom_css += " "; }},
      {"style sheet absent", [](PortalBrandingData& b) { b.custom_css.reset(); }},
      {"style sheet empty", [](PortalBrandingData& b) { b.custom_css = ""; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new cache per case keeps one case's kept reply from hiding a fault in the next.
    BrandingReplyCache cache;
    const PortalBrandingData first = full();
    // Fills the cache, so the next lookup has an older reply it could wrongly reuse.
    EXPECT_EQ(cache.reply_for(first), portal_http_response("200 OK", branding_json(first)));
    PortalBrandingData next = full();
    c.change(next);
    // Absent and empty must not be taken as equal: a missing logo is written as null, an empty one
    // as "".
    EXPECT_EQ(cache.reply_for(next), portal_http_response("200 OK", branding_json(next)));
    // And back again.
    EXPECT_EQ(cache.reply_for(first), portal_http_response("200 OK", branding_json(first)));
  }
}

}  // namespace
}  // namespace quorvane::portal
