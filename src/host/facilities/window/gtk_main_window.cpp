/*
 * Finds the main window among GTK's toplevels and passes work from other threads to the GTK main
 * thread.
 */
#include "host/facilities/window/gtk_main_window.h"

namespace quorvane::host {

GtkWindow* main_gtk_window() {
  GtkWindow* found = nullptr;
  GList* all = gtk_window_list_toplevels();
  for (GList* l = all; l != nullptr; l = l->next) {
    auto* w = GTK_WINDOW(l->data);
    // Popups and dialogs are toplevels too; the main window is the normal one.
    if (gtk_window_get_window_type(w) == GTK_WINDOW_TOPLEVEL && gtk_window_get_transient_for(w) == nullptr) {
      found = w;
      break;
    }
  }
  // Frees just the list; the windows still belong to GTK.
  g_list_free(all);
  return found;
}

void on_gtk_main_thread(std::function<void()> fn) {
  // On the heap because `fn` may run after this call returns; the destroy callback below frees it.
  auto* boxed = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace quorvane::host
