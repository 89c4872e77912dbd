#pragma once
#include <functional>

namespace quorvane::host {

// Runs `fn` on the main thread's GLib loop, after everything posted before it
// (first in, first out, from any thread). The window and the headless mode
// both run that loop on the main thread.
void post_to_main(std::function<void()> fn);

}  // namespace quorvane::host
