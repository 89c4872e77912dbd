// The window module's table of entry points.
#include "host/window/window_module.h"

// Hands the loader one constant table of toolkit functions, filled in WindowModule's field order
// and valid while the module stays loaded.
extern "C" __attribute__((visibility("default"))) const quorvane::host::WindowModule* quorvane_window_module() {
  using namespace quorvane::host;
  static const WindowModule module{&toolkit::init, &toolkit::open_main_window, &toolkit::run_loop,
                                   &toolkit::show_dialog, &toolkit::window_answer};
  return &module;
}
