#pragma once
#include "host/app/app_config.h"
#include "host/assets/assets.h"
#include "host/bridge/bridge.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quorvane::host {

// What the window "main" is made from.
struct WindowSetup {
  const WindowConfig& config;
  std::shared_ptr<AssetSource> assets;
  Bridge& bridge;
  PageTable& pages;
  std::filesystem::path website_data_dir;  // local storage and the rest of the web view's data
};

// Initialises GTK; the cause when no display can be opened.
std::optional<std::string> init_window_toolkit();

// Creates and shows the window with its web view and loads the page; the cause
// when no web view can be made. Closing the window ends the main loop.
std::optional<std::string> open_main_window(const WindowSetup& setup);

// Runs the GTK main loop until the window closes.
void run_window_loop();

}  // namespace quorvane::host
