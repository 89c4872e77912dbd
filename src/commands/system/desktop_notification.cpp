/*
 * Builds one libnotify notification, sends it and turns a failure into text for the caller,
 * holding one lock from the set-up check to the end.
 */
#include "commands/system/desktop_notification.h"

#include "lib/folders.h"

#include <libnotify/notify.h>

#include <mutex>

namespace quorvane::system {

std::optional<std::string> send_desktop_notification(const std::string& title, const std::string& body) {
  // libnotify keeps global state (application name, bus proxy).
  static std::mutex m;
  std::lock_guard lk(m);
  // Set up on first use and kept for later calls; after a failed start the next call tries again.
  if (!notify_is_initted() && !notify_init("Quorvane"))
    return std::string("the notification service could not be reached");

  NotifyNotification* n = notify_notification_new(title.c_str(), body.c_str(), nullptr);
  // The identifier lets the desktop show the installed application's name and icon.
  notify_notification_set_hint(n, "desktop-entry", g_variant_new_string(kAppIdentifier));
  notify_notification_set_hint(n, "suppress-sound", g_variant_new_boolean(TRUE));
  notify_notification_set_timeout(n, NOTIFY_EXPIRES_DEFAULT);
  GError* error = nullptr;
  const gboolean shown = notify_notification_show(n, &error);
  // The GError is a separate allocation, so it outlives the notification; its message is copied
  // into `text` before it is freed.
  g_object_unref(n);
  if (!shown) {
    std::string text = error != nullptr ? error->message : "the notification was not accepted";
    if (error != nullptr) g_error_free(error);
    return text;
  }
  return std::nullopt;
}

}  // namespace quorvane::system
