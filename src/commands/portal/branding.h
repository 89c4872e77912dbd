#pragma once
// The branding record's two JSON forms: the one the command reads and the
// compact one the portal serves.
#include "lib/shared_state.h"

#include <nlohmann/json.hpp>

#include <string>

namespace quorvane::portal {

// Reads a value that check_portal_branding accepted (object or five-element array).
PortalBrandingData read_portal_branding(const nlohmann::json& value);

// The compact JSON object, keys in field order, absent values as null;
// "{}" should the record not serialise.
std::string branding_json(const PortalBrandingData& branding);

}  // namespace quorvane::portal
