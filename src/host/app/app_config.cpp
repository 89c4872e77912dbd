/*
 * Turns the configuration text into an AppConfig and keeps one copy for the process. Loading does
 * not store anything: app_config() gives a default-constructed value until set_app_config has run.
 * The copy has no lock, so it has to be set before other threads read it.
 */
#include "host/app/app_config.h"

#include "host/acl/grant.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace quorvane::host {
namespace {

AppConfig& stored() {
  static AppConfig config;
  return config;
}

// A missing key is reported by name; a value of the wrong type throws the JSON library's own
// exception from get.
template <class T>
T field(const nlohmann::json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end()) throw std::runtime_error(std::string("application.json: missing \"") + key + "\"");
  return it->get<T>();
}

}  // namespace

AppConfig parse_app_config(const std::string& text) {
  auto j = nlohmann::json::parse(text);
  AppConfig c;
  c.product_name = field<std::string>(j, "productName");
  c.version = field<std::string>(j, "version");
  c.identifier = field<std::string>(j, "identifier");
  c.package_name = field<std::string>(j, "packageName");
  c.description = field<std::string>(j, "description");
  const auto& w = j.at("window");
  c.window.label = field<std::string>(w, "label");
  c.window.url = field<std::string>(w, "page");
  c.window.title = field<std::string>(w, "title");
  c.window.width = field<int>(w, "width");
  c.window.height = field<int>(w, "height");
  c.window.min_width = field<int>(w, "minWidth");
  c.window.min_height = field<int>(w, "minHeight");
  // Unlike the fields above, both lists may be absent and are then empty.
  c.icons = j.value("icons", std::vector<std::string>{});
  c.sidecars = j.value("sidecars", std::vector<std::string>{});
  return c;
}

AppConfig load_app_config() { return parse_app_config(std::string(embedded_application_json())); }

const AppConfig& app_config() { return stored(); }
void set_app_config(AppConfig config) { stored() = std::move(config); }

}  // namespace quorvane::host
