#pragma once
#include <gtk/gtk.h>

#include <functional>

namespace quorvane::host {

// The application's own top-level window ("main"), or null when none is
// shown. GTK main thread only.
GtkWindow* main_gtk_window();

// Runs `fn` on the GTK main thread (the thread that runs the default main
// context's loop) and returns at once.
void on_gtk_main_thread(std::function<void()> fn);

}  // namespace quorvane::host
