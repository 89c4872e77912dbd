#pragma once
#include <optional>
#include <string>

namespace quorvane::host {

// Shows one notification through the desktop notification service
// (org.freedesktop.Notifications on the session bus). Blocks until the
// service answers; returns the error text when it cannot be delivered.
std::optional<std::string> show_desktop_notification(const std::string& title, const std::string& body,
                                                     const std::string& icon);

}  // namespace quorvane::host
