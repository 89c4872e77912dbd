#pragma once
#include <string>
#include <vector>

namespace quorvane::host {

// The window the application opens (there is exactly one).
struct WindowConfig {
  std::string label;
  std::string url;  // page of the embedded content, e.g. "index.html"
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
};

// Identity and window of the application, from configuration/application.json.
struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::string package_name;
  std::string description;
  WindowConfig window;
  std::vector<std::string> icons;
  std::vector<std::string> sidecars;
};

// Parses the embedded configuration; throws std::runtime_error naming what is wrong.
AppConfig load_app_config();
// Parses a configuration text (the embedded one, or one a test gives).
AppConfig parse_app_config(const std::string& text);

// The embedded configuration read once by the start-up; valid after load.
const AppConfig& app_config();
void set_app_config(AppConfig config);

}  // namespace quorvane::host
