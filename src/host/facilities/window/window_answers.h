#pragma once
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace quorvane::host {

// Read-only answers about the window "main" when no GTK window exists
// (headless mode): the configured size at the origin, visible, one window.
// Nullopt for operations that need a real window.
std::optional<nlohmann::ordered_json> headless_window_answer(const std::string& op);

// Answers a window or web-view operation from the GTK window on the main
// thread; `done` gets the value or an error text.
void gtk_window_answer(std::string op,
                       std::function<void(bool ok, nlohmann::ordered_json value, std::string error)> done);

}  // namespace quorvane::host
