#include "host/window/window.h"

#include "host/app/main_thread.h"
#include "host/bridge/message.h"
#include "host/window/js_string_literal.h"
#include "host/window/popups_and_printing.h"
#include "host/window/toolkit.h"
#include "host/window/webview_runtime.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <system_error>

namespace quorvane::host {
namespace {

constexpr const char* kScheme = "quorvane";
constexpr const char* kHandlerName = "quorvane";

// The page's side of the transport, installed before any page script runs:
// calls go out through the script message handler, replies and events come in
// through __quorvaneHost.receive (called by the host with evaluated script).
constexpr const char* kBootstrapScript = R"JS(
(function () {
  if (window.__quorvaneHost) return;
  var listeners = [];
  window.__quorvaneHost = {
    send: function (text) { window.webkit.messageHandlers.quorvane.postMessage(text); },
    receive: function (text) {
      var message = JSON.parse(text);
      for (var i = 0; i < listeners.length; i++) listeners[i](message);
    },
    onMessage: function (fn) { listeners.push(fn); },
  };
})();
)JS";

// One window, one web view; the page id changes with every page load so
// replies meant for the page that was there before are dropped.
struct MainWindow {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::shared_ptr<AssetSource> assets;
  Bridge* bridge = nullptr;
  PageTable* pages = nullptr;
  PageId page = 0;
};

MainWindow* g_main = nullptr;  // the one window; lives to the end of the process

// Hands replies and events to the page. Any thread may call deliver; the text
// reaches the web view only on the GTK main thread, in `evaluate` below.
class WebViewSink : public PageSink {
 public:
  bool deliver(std::string text) override {
    if (closed_) return false;
    auto self = alive_;
    post_to_main([self, text = std::move(text)] {
      if (*self && g_main != nullptr && g_main->view != nullptr) evaluate(text);
    });
    return true;
  }
  void close() {
    closed_ = true;
    *alive_ = false;
  }

 private:
  // The one function through which anything reaches the web view.
  static void evaluate(const std::string& text) {
    // The message goes as one string that the page hands to JSON.parse, as the
    // WebSocket's text is in headless mode: the script compiler reads a large
    // string literal much faster than the same data written as object literals.
    std::string script = "window.__quorvaneHost&&window.__quorvaneHost.receive(" + js_string_literal(text) + ")";
    webkit_web_view_evaluate_javascript(g_main->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  }

  std::atomic<bool> closed_{false};
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

std::shared_ptr<WebViewSink> g_sink;

void open_page() {
  if (g_sink) g_sink->close();
  if (g_main->page != 0) g_main->pages->close(g_main->page);
  g_sink = std::make_shared<WebViewSink>();
  g_main->page = g_main->pages->open(g_sink);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_STARTED) open_page();
}

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) {
    g_main->pages->deliver(g_main->page, reply_text(nullptr, Reply::failure("bridge message is not a string")));
    return;
  }
  gchar* text = jsc_value_to_string(value);
  std::string message(text);
  g_free(text);
  g_main->bridge->handle(g_main->page, message);
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer) {
  const gchar* path = webkit_uri_scheme_request_get_path(request);
  auto asset = g_main->assets->find(path != nullptr && *path != '\0' ? path : "/");
  if (!asset) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found: %s", path ? path : "");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The stream frees the bytes when WebKit has read them.
  auto* bytes = new std::string(std::move(asset->bytes));
  const auto size = static_cast<gssize>(bytes->size());
  GBytes* data = g_bytes_new_with_free_func(
      bytes->data(), bytes->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
  g_bytes_unref(data);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, size);
  std::string type(asset->content_type);
  auto semi = type.find(';');
  webkit_uri_scheme_response_set_content_type(response, type.substr(0, semi).c_str());
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

}  // namespace

std::optional<std::string> toolkit::init() {
  if (!gtk_init_check(nullptr, nullptr)) return std::string("cannot open the display");
  return std::nullopt;
}

std::optional<std::string> toolkit::open_main_window(const WindowSetup& setup) {
  std::error_code ec;
  std::filesystem::create_directories(setup.website_data_dir, ec);
  if (ec) return "cannot create " + setup.website_data_dir.string() + ": " + ec.message();

  g_main = new MainWindow;
  g_main->assets = setup.assets;
  g_main->bridge = &setup.bridge;
  g_main->pages = &setup.pages;

  const std::string data_dir = setup.website_data_dir.string();
  const std::string cache_dir = (setup.website_data_dir / "cache").string();
  WebKitWebsiteDataManager* data = webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                                                   "base-cache-directory", cache_dir.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_register_uri_scheme(context, kScheme, on_scheme_request, nullptr, nullptr);
  // Secure, so the page is a secure context (crypto.subtle, local storage).
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_add_script(
      content, webkit_user_script_new(kBootstrapScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
  g_signal_connect(content, (std::string("script-message-received::") + kHandlerName).c_str(),
                   G_CALLBACK(on_script_message), nullptr);
  if (!webkit_user_content_manager_register_script_message_handler(content, kHandlerName)) {
    return std::string("cannot register the script message handler");
  }

  GtkWidget* view_widget =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  g_object_unref(content);
  if (view_widget == nullptr) return std::string(kNoWebviewRuntime);
  g_main->view = WEBKIT_WEB_VIEW(view_widget);
  g_signal_connect(g_main->view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  handle_popups_and_printing(g_main->view);

  const WindowConfig& cfg = setup.config;
  g_main->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(g_main->window, cfg.label.c_str());
  gtk_window_set_title(GTK_WINDOW(g_main->window), cfg.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(g_main->window), cfg.width, cfg.height);
  GdkGeometry hints{};
  hints.min_width = cfg.min_width;
  hints.min_height = cfg.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(g_main->window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(g_main->window), view_widget);
  // Closing the window ends the main loop and with it the process.
  g_signal_connect(g_main->window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(g_main->window);

  open_page();
  const std::string uri = std::string(kScheme) + "://app/" + cfg.url;
  webkit_web_view_load_uri(g_main->view, uri.c_str());
  return std::nullopt;
}

void toolkit::run_loop() { gtk_main(); }

}  // namespace quorvane::host
