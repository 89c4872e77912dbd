#pragma once
// The window mode's toolkit (GTK, WebKitGTK and the more than a hundred libraries
// they pull in) lives in a module beside the executable, "quorvane-window.so",
// that only window mode loads: the headless start never maps or binds any of it.
// The module calls back into the executable for the host's own functions, which
// the executable exports for it (window_exports.list).
#include "host/window/toolkit.h"

namespace quorvane::host {

struct WindowModule {
  decltype(&toolkit::init) init;
  decltype(&toolkit::open_main_window) open_main_window;
  decltype(&toolkit::run_loop) run_loop;
  decltype(&toolkit::show_dialog) show_dialog;
  decltype(&toolkit::window_answer) window_answer;
};

inline constexpr const char* kWindowModuleFile = "quorvane-window.so";
inline constexpr const char* kWindowModuleEntry = "quorvane_window_module";

}  // namespace quorvane::host

// The module's one entry point, found with dlsym.
extern "C" const quorvane::host::WindowModule* quorvane_window_module();
