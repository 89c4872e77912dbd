/*
 * Turns a JSON grant document into the sets and lists that requests are checked against, and
 * answers whether an operation is granted at all. parse_grant reads the operations first, because
 * a command scope is accepted only for an operation already collected; a failed require() throws,
 * so no half-read grant is returned. The embedded documents are each parsed on first use and then
 * shared by reference.
 */
#include "host/acl/grant.h"

#include <stdexcept>

namespace quorvane::host {
namespace {

using nlohmann::json;

void require(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("malformed grant: " + what);
}

}  // namespace

Grant parse_grant(std::string_view text) {
  // Without exceptions a syntax error yields a discarded value, which is not an object, so the
  // next check reports it in the same form as other malformed grants.
  json doc = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  require(doc.is_object(), "not a JSON object");
  Grant g;
  require(doc.contains("operations") && doc["operations"].is_object(), "operations");
  for (const auto& [facility, names] : doc["operations"].items()) {
    require(names.is_array(), "operations of " + facility);
    for (const auto& n : names) {
      require(n.is_string(), "operation name under " + facility);
      g.operations.insert(facility + "|" + n.get<std::string>());
    }
  }
  for (const auto& entry : doc.value("commandScopes", json::array())) {
    require(entry.contains("operation") && entry["operation"].is_string(), "command scope without operation");
    auto op = entry["operation"].get<std::string>();
    require(g.operations.count(op) == 1, "command scope for an operation not granted: " + op);
    require(entry.contains("allow") && entry["allow"].is_array(), "command scope allow list of " + op);
    auto& list = g.command_scopes[op];
    // Allow entries are copied without checking their shape; the code that reads them has to test
    // each field.
    for (const auto& a : entry["allow"]) list.push_back(a);
  }
  // Kept in a local: items() of a temporary would dangle.
  const json facility_scopes = doc.value("facilityScopes", json::object());
  for (const auto& [facility, entries] : facility_scopes.items()) {
    require(entries.is_array(), "facility scope of " + facility);
    for (const auto& a : entries) g.facility_scopes[facility].push_back(a);
  }
  return g;
}

const Grant& builtin_grant() {
  static const Grant grant = parse_grant(embedded_grant_json());
  return grant;
}

const nlohmann::json& builtin_application() {
  static const json app = json::parse(embedded_application_json());
  return app;
}

std::optional<std::string> check_operation_granted(std::string_view op) {
  if (builtin_grant().operations.count(std::string(op)) == 1) return std::nullopt;
  return "Command " + std::string(op) + " not allowed by ACL";
}

}  // namespace quorvane::host
