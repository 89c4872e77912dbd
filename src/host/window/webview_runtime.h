#pragma once

namespace quorvane::host {

inline constexpr const char* kNoWebviewRuntime = "Could not find the webview runtime, make sure it is installed";

// True when WebKitGTK's helper processes are installed: without them a web
// view can be created but never shows a page. QUORVANE_WEBKIT_HELPER_DIR
// overrides the folder looked in (tests of the missing-runtime path).
bool webview_runtime_present();

}  // namespace quorvane::host
