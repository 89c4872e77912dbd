#include "host/window/popups_and_printing.h"

#include "host/acl/scopes.h"
#include "host/facilities/opener/xdg_open.h"

#include <gtk/gtk.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

namespace quorvane::host {
namespace {

constexpr int kPopupWidth = 900;
constexpr int kPopupHeight = 1000;

// Documents of the page itself: written into a blank window, or a blob or
// page of the application's own scheme. Anything else never loads in a view
// that shares the page's process.
bool own_document(std::string_view uri) {
  return uri.empty() || uri == "about:blank" || uri.rfind("quorvane://", 0) == 0 ||
         uri.rfind("blob:quorvane://", 0) == 0;
}

// A web address the opener admits goes to the desktop's browser; the rest is dropped.
void open_outside(const std::string& uri) {
  auto scopes = active_scopes();
  if (!scopes || scopes->check_url("opener|open_url", uri)) {
    std::fprintf(stderr, "quorvane: window.open refused for a URL the opener does not admit\n");
    return;
  }
  std::thread([uri] {
    try {
      xdg_open(uri);
    } catch (const std::exception& e) { std::fprintf(stderr, "quorvane: %s\n", e.what()); }
  }).detach();
}

void on_print_finished(WebKitPrintOperation*, gpointer file) {
  auto* name = static_cast<std::string*>(file);
  std::printf("Quorvane: printed %s\n", name->c_str());
  std::fflush(stdout);
  delete name;
}

void on_print_failed(WebKitPrintOperation*, GError* error, gpointer) {
  std::printf("Quorvane: print failed: %s\n", error != nullptr ? error->message : "unknown");
  std::fflush(stdout);
}

// The web view's own print operation with its dialog. Tests name a folder in
// QUORVANE_PRINT_TO_DIR instead: each print goes, without a dialog, into the
// next print-<n>.pdf there.
gboolean on_print(WebKitWebView* view, WebKitPrintOperation* operation, gpointer) {
  const char* dir = std::getenv("QUORVANE_PRINT_TO_DIR");
  if (dir == nullptr || *dir == '\0') {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    webkit_print_operation_run_dialog(operation, GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr);
    return TRUE;
  }
  static std::atomic<int> printed{0};
  auto* file = new std::string(std::string(dir) + "/print-" + std::to_string(++printed) + ".pdf");
  GtkPrintSettings* settings = gtk_print_settings_new();
  gtk_print_settings_set_printer(settings, "Print to File");
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  gchar* uri = g_filename_to_uri(file->c_str(), nullptr, nullptr);
  gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri);
  g_free(uri);
  webkit_print_operation_set_print_settings(operation, settings);
  g_object_unref(settings);
  g_signal_connect(operation, "finished", G_CALLBACK(on_print_finished), file);
  g_signal_connect(operation, "failed", G_CALLBACK(on_print_failed), nullptr);
  webkit_print_operation_print(operation);
  return TRUE;
}

void on_ready_to_show(WebKitWebView* popup, gpointer) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), kPopupWidth, kPopupHeight);
  const gchar* title = webkit_web_view_get_title(popup);
  gtk_window_set_title(GTK_WINDOW(window), title != nullptr && *title != '\0' ? title : "Quorvane");
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(popup));
  gtk_widget_show_all(window);
}

void on_title_changed(WebKitWebView* popup, GParamSpec*, gpointer) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(popup));
  const gchar* title = webkit_web_view_get_title(popup);
  if (GTK_IS_WINDOW(top) && title != nullptr && *title != '\0') gtk_window_set_title(GTK_WINDOW(top), title);
}

// window.close() of a popup closes its window.
void on_close(WebKitWebView* popup, gpointer) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(popup));
  gtk_widget_destroy(GTK_IS_WINDOW(top) ? top : GTK_WIDGET(popup));
}

// A popup stays on the page's own documents: a link in it to the web goes
// to the browser instead.
gboolean on_popup_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string target = uri != nullptr ? uri : "";
  if (own_document(target)) return FALSE;
  webkit_policy_decision_ignore(decision);
  open_outside(target);
  return TRUE;
}

GtkWidget* on_create(WebKitWebView* view, WebKitNavigationAction* action, gpointer) {
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string target = uri != nullptr ? uri : "";
  if (!own_document(target)) {
    open_outside(target);
    return nullptr;
  }
  // Related to the page's view, as WebKit requires: the page writes into it
  // as into its own window (same origin, same trust as the page).
  GtkWidget* popup = webkit_web_view_new_with_related_view(view);
  WebKitWebView* popup_view = WEBKIT_WEB_VIEW(popup);
  handle_popups_and_printing(popup_view);
  g_signal_connect(popup_view, "decide-policy", G_CALLBACK(on_popup_policy), nullptr);
  g_signal_connect(popup_view, "ready-to-show", G_CALLBACK(on_ready_to_show), nullptr);
  g_signal_connect(popup_view, "notify::title", G_CALLBACK(on_title_changed), nullptr);
  g_signal_connect(popup_view, "close", G_CALLBACK(on_close), nullptr);
  return popup;
}

}  // namespace

void handle_popups_and_printing(WebKitWebView* view) {
  // The page opens its print windows after awaiting its data, when the
  // click that asked for them no longer counts as a gesture.
  webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(view), TRUE);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "print", G_CALLBACK(on_print), nullptr);
}

}  // namespace quorvane::host
