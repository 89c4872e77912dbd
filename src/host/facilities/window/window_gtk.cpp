/*
 * Answers window and web-view operations from the live GTK window. window_answer moves the request
 * to the GTK main thread, looks up the window there and lets `answer` match the operation's name.
 * The result has three forms: a value, JSON null for an action that was carried out, or nullopt,
 * which becomes an error text. GTK reports logical pixels, so sizes and positions are multiplied
 * by the scale factor.
 */
#include "host/facilities/window/gtk_main_window.h"
#include "host/facilities/window/window_answers.h"
#include "host/window/toolkit.h"

#include <webkit2/webkit2.h>

namespace quorvane::host {
namespace {

using J = nlohmann::ordered_json;

// Searches depth first and stops at the first web view. The child list is a fresh copy that must
// be freed, though the widgets in it are not ours.
WebKitWebView* find_web_view(GtkWidget* w) {
  if (WEBKIT_IS_WEB_VIEW(w)) return WEBKIT_WEB_VIEW(w);
  if (!GTK_IS_CONTAINER(w)) return nullptr;
  WebKitWebView* found = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(w));
  for (GList* l = children; l != nullptr && found == nullptr; l = l->next) found = find_web_view(GTK_WIDGET(l->data));
  g_list_free(children);
  return found;
}

// Uses the monitor's own scale factor, which can differ from the window's: 1920 x 1080 at scale 2
// is reported as 3840 x 2160. No monitor gives JSON null, and a missing model name an empty text.
J monitor_json(GdkMonitor* m) {
  if (m == nullptr) return nullptr;
  GdkRectangle r;
  gdk_monitor_get_geometry(m, &r);
  int scale = gdk_monitor_get_scale_factor(m);
  const char* model = gdk_monitor_get_model(m);
  return J{{"name", model ? model : ""},
           {"size", {{"width", r.width * scale}, {"height", r.height * scale}}},
           {"position", {{"x", r.x * scale}, {"y", r.y * scale}}},
           {"scaleFactor", scale}};
}

bool has_state(GtkWindow* w, GdkWindowState s) {
  // There is no GdkWindow until the widget is realized; each state then counts as not set.
  GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w));
  return g != nullptr && (gdk_window_get_state(g) & s) != 0;
}

// Sizes and positions in physical pixels, as the page's window API expects.
std::optional<J> answer(const std::string& op, GtkWindow* w) {
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(w));
  // All three operations get the same size: 800 x 600 at scale 2 becomes 1600 x 1200.
  if (op == "window|inner_size" || op == "window|outer_size" || op == "webview|webview_size") {
    int width = 0, height = 0;
    gtk_window_get_size(w, &width, &height);
    return J{{"width", width * scale}, {"height", height * scale}};
  }
  if (op == "window|inner_position" || op == "window|outer_position") {
    int x = 0, y = 0;
    gtk_window_get_position(w, &x, &y);
    return J{{"x", x * scale}, {"y", y * scale}};
  }
  if (op == "webview|webview_position") return J{{"x", 0}, {"y", 0}};
  if (op == "window|scale_factor") return static_cast<double>(scale);
  if (op == "window|title") return std::string(gtk_window_get_title(w) ? gtk_window_get_title(w) : "");
  // gboolean is an int, so without the casts here and below the page would get 0 or 1 instead of
  // true or false.
  if (op == "window|is_visible") return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(w)));
  if (op == "window|is_focused") return static_cast<bool>(gtk_window_is_active(w));
  if (op == "window|is_enabled") return static_cast<bool>(gtk_widget_get_sensitive(GTK_WIDGET(w)));
  if (op == "window|is_resizable") return static_cast<bool>(gtk_window_get_resizable(w));
  if (op == "window|is_decorated") return static_cast<bool>(gtk_window_get_decorated(w));
  if (op == "window|is_closable") return static_cast<bool>(gtk_window_get_deletable(w));
  // Both are answered from the resizable flag.
  if (op == "window|is_maximizable" || op == "window|is_minimizable")
    return static_cast<bool>(gtk_window_get_resizable(w));
  if (op == "window|is_maximized") return static_cast<bool>(gtk_window_is_maximized(w));
  if (op == "window|is_minimized") return has_state(w, GDK_WINDOW_STATE_ICONIFIED);
  if (op == "window|is_fullscreen") return has_state(w, GDK_WINDOW_STATE_FULLSCREEN);
  if (op == "window|is_always_on_top") return has_state(w, GDK_WINDOW_STATE_ABOVE);
  if (op == "window|theme") {
    // Must be a gboolean: g_object_get writes a whole int through the pointer, more than a bool
    // may hold.
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark ? "dark" : "light";
  }
  // Spelled out as an array so that the page gets a list even for a single window.
  if (op == "window|get_all_windows") return J::array({"main"});
  if (op == "webview|get_all_webviews") return J::array({J{{"label", "main"}, {"windowLabel", "main"}}});
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(w));
  if (op == "window|current_monitor") {
    GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(w));
    return monitor_json(g ? gdk_display_get_monitor_at_window(display, g) : nullptr);
  }
  // GDK may name no primary monitor; the answer is then JSON null, not an error.
  if (op == "window|primary_monitor") return monitor_json(gdk_display_get_primary_monitor(display));
  if (op == "window|available_monitors") {
    // Starts as an empty array, so that having no monitors gives [] rather than null.
    J all = J::array();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
      all.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    return all;
  }
  if (op == "window|cursor_position") {
    int x = 0, y = 0;
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // The pointer's position is on the screen, not relative to the window, yet it is scaled by the
    // window's factor.
    return J{{"x", x * scale}, {"y", y * scale}};
  }
  if (op == "window|internal_toggle_maximize") {
    gtk_window_is_maximized(w) ? gtk_window_unmaximize(w) : gtk_window_maximize(w);
    // This nullptr becomes a JSON null inside the optional, so the caller reports success;
    // std::nullopt would report the operation as unsupported.
    return nullptr;
  }
  if (op == "webview|internal_toggle_devtools") {
    WebKitWebView* view = find_web_view(GTK_WIDGET(w));
    // Without a web view in the window, the toggle is answered as not supported.
    if (view == nullptr) return std::nullopt;
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(view);
    // The inspector counts as open when it has a web view of its own; it is then closed, otherwise
    // shown.
    webkit_web_inspector_get_web_view(inspector) != nullptr ? webkit_web_inspector_close(inspector)
                                                            : webkit_web_inspector_show(inspector);
    return nullptr;
  }
  return std::nullopt;
}

}  // namespace

// `done` is called once for a request, on the GTK main thread, so it should not block there.
void toolkit::window_answer(std::string op, std::function<void(bool, J, std::string)> done) {
  on_gtk_main_thread([op = std::move(op), done = std::move(done)] {
    // Looked up anew for each request, since the window may have closed while the request was
    // waiting.
    GtkWindow* w = main_gtk_window();
    if (w == nullptr) return done(false, nullptr, "the window main is not open");
    auto value = answer(op, w);
    if (!value) return done(false, nullptr, op + " is not supported on this platform");
    done(true, std::move(*value), {});
  });
}

}  // namespace quorvane::host
