#pragma once
// What the page's window.open and print() do in window mode: a document the
// page writes into a new window gets a window of its own, a web address goes
// to the desktop's browser (never into a view beside the page), and printing
// runs the web view's own print operation.
#include <webkit2/webkit2.h>

namespace quorvane::host {

// Handles window.open and print() of `view` (and of the windows it opens).
void handle_popups_and_printing(WebKitWebView* view);

}  // namespace quorvane::host
