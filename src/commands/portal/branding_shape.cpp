// Reading the `branding` argument: an object keyed by field name, or an array
// of the five fields in order. The first entry that fails decides the message.
#include "commands/portal/branding.h"
#include "commands/portal/portal_commands.h"

#include "lib/command_args.h"

#include <array>
#include <string_view>

namespace quorvane::portal {

namespace {

using nlohmann::json;

constexpr std::string_view kRecord = "struct PortalBrandingData";
constexpr std::array<std::string_view, 5> kFields{"company_name", "logo_url", "primary_color", "accent_color",
                                                  "custom_css"};

std::string wrong_type(const json& v, std::string_view expected) {
  return "invalid type: " + describe_value(v) + ", expected " + std::string(expected);
}

// The company name must be a string; the other fields may be null too.
std::optional<std::string> check_field(size_t index, const json& v) {
  if (v.is_string() || (index > 0 && v.is_null())) return std::nullopt;
  return wrong_type(v, "a string");
}

std::optional<std::string> check_object(const json& value) {
  // nlohmann keeps object keys in ascending byte order.
  bool has_company = false;
  for (const auto& [key, v] : value.items()) {
    for (size_t i = 0; i < kFields.size(); ++i) {
      if (key != kFields[i]) continue;
      if (auto err = check_field(i, v)) return err;
      if (i == 0) has_company = true;
    }
  }
  if (!has_company) return std::string("missing field `company_name`");
  return std::nullopt;
}

std::optional<std::string> check_array(const json& value) {
  for (size_t i = 0; i < kFields.size(); ++i) {
    if (i >= value.size()) {
      return "invalid length " + std::to_string(value.size()) + ", expected " + std::string(kRecord) +
             " with 5 elements";
    }
    if (auto err = check_field(i, value[i])) return err;
  }
  if (value.size() > kFields.size()) {
    return "invalid length " + std::to_string(value.size()) + ", expected fewer elements in array";
  }
  return std::nullopt;
}

std::optional<std::string> optional_text(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  return std::nullopt;
}

}  // namespace

std::optional<std::string> check_portal_branding(const json& value) {
  if (value.is_object()) return check_object(value);
  if (value.is_array()) return check_array(value);
  return wrong_type(value, kRecord);
}

PortalBrandingData read_portal_branding(const json& value) {
  std::array<json, 5> fields;
  for (size_t i = 0; i < kFields.size(); ++i) {
    if (value.is_array()) {
      fields[i] = value.at(i);
    } else if (auto it = value.find(std::string(kFields[i])); it != value.end()) {
      fields[i] = *it;
    }
  }
  return PortalBrandingData{fields[0].get<std::string>(), optional_text(fields[1]), optional_text(fields[2]),
                            optional_text(fields[3]), optional_text(fields[4])};
}

}  // namespace quorvane::portal
