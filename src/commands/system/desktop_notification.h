#pragma once
#include <optional>
#include <string>

namespace quorvane::system {

// Shows a desktop notification through the session's notification service
// (org.freedesktop.Notifications over D-Bus), sent as the application with
// its desktop identifier and without sound. Waits for the service to take
// it; returns the failure text, or nullopt once it was accepted. Safe from
// any thread.
std::optional<std::string> send_desktop_notification(const std::string& title, const std::string& body);

}  // namespace quorvane::system
