#include "commands/portal/portal_commands.h"

#include "lib/command_args.h"

namespace quorvane::portal {

// A branding object: "company_name" text, the four others text, absent or null.
std::optional<std::string> check_portal_branding(const nlohmann::json& value) {
  if (!value.is_object()) return "invalid type: " + describe_value(value) + ", expected struct PortalBrandingData";
  auto it = value.find("company_name");
  if (it == value.end()) return std::string("missing field `company_name`");
  if (!it->is_string()) return "invalid type: " + describe_value(*it) + ", expected a string";
  for (const char* key : {"logo_url", "primary_color", "accent_color", "custom_css"}) {
    auto f = value.find(key);
    if (f != value.end() && !f->is_null() && !f->is_string()) {
      return "invalid type: " + describe_value(*f) + ", expected a string";
    }
  }
  return std::nullopt;
}

}  // namespace quorvane::portal
