/*
 * Sends one notification through libnotify under a process-wide lock, initialising the library on
 * first use and turning a failure into returned text.
 */
#include "host/facilities/notification/desktop_notify.h"

#include <libnotify/notify.h>

#include <mutex>

namespace quorvane::host {

std::optional<std::string> show_desktop_notification(const std::string& title, const std::string& body,
                                                     const std::string& icon) {
  static std::mutex m;
  std::lock_guard lk(m);  // libnotify keeps process-wide state
  // A failed initialisation is tried again on the next call.
  if (!notify_is_initted() && !notify_init("Quorvane")) return std::string("notification service is not available");
  // Empty body or icon texts become null, which libnotify takes as absent.
  NotifyNotification* n = notify_notification_new(title.c_str(), body.empty() ? nullptr : body.c_str(),
                                                   icon.empty() ? nullptr : icon.c_str());
  GError* error = nullptr;
  gboolean shown = notify_notification_show(n, &error);
  // The error is a separate allocation, so it stays readable after this.
  g_object_unref(n);
  if (shown) return std::nullopt;
  std::string text = std::string("failed to show the notification: ") + (error ? error->message : "unknown error");
  if (error) g_error_free(error);
  return text;
}

}  // namespace quorvane::host
