#include "commands/portal/branding.h"

namespace quorvane::portal {

namespace {

nlohmann::ordered_json optional_value(const std::optional<std::string>& v) {
  if (v) return *v;
  return nullptr;
}

}  // namespace

std::string branding_json(const PortalBrandingData& b) {
  nlohmann::ordered_json out;
  out["company_name"] = b.company_name;
  out["logo_url"] = optional_value(b.logo_url);
  out["primary_color"] = optional_value(b.primary_color);
  out["accent_color"] = optional_value(b.accent_color);
  out["custom_css"] = optional_value(b.custom_css);
  try {
    // Compact; escapes only '"', '\\' and control characters (lower-case hex);
    // '/' and non-ASCII text stay as they are.
    return out.dump();
  } catch (const nlohmann::json::exception&) { return "{}"; }
}

}  // namespace quorvane::portal
