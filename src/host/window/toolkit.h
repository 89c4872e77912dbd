#pragma once
// The window toolkit's side of the window mode (GTK and WebKitGTK), built into the
// window module that only window mode loads (see window_module.h).
#include "host/facilities/dialog/dialog.h"
#include "host/window/window.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace quorvane::host::toolkit {

// Initialises GTK; the cause when no display can be opened.
std::optional<std::string> init();
// Creates and shows the window with its web view and loads the page.
std::optional<std::string> open_main_window(const WindowSetup& setup);
// Runs the GTK main loop until the window closes.
void run_loop();
// A GTK dialog, shown on the GTK main thread (dialog.h says what it answers).
void show_dialog(std::string kind, nlohmann::json options, DialogDone done);
// A window or web-view query answered from the GTK window (window_answers.h).
void window_answer(std::string op, std::function<void(bool ok, nlohmann::ordered_json value, std::string error)> done);

}  // namespace quorvane::host::toolkit
