/*
 * Shows native GTK file choosers and message boxes and hands the user's answer to a callback.
 * show_dialog moves the request onto the GTK main thread and picks one of two builders by kind.
 * Each builder puts the callback into a heap-allocated Pending, passes it as signal data and
 * returns once the dialog is on screen. The response handler later turns GTK's answer into a
 * DialogOutcome, runs the callback, and then frees the Pending and the dialog.
 */
#include "host/facilities/dialog/dialog.h"
#include "host/facilities/window/gtk_main_window.h"
#include "host/window/toolkit.h"

#include <gtk/gtk.h>

namespace quorvane::host {
namespace {

// Carries the callback from the builder to the response handler as a raw pointer. The handler owns
// it and deletes it after calling done, so nothing may touch it after that.
struct Pending {
  DialogDone done;
  bool multiple = false;
};

// A filters value that is not a list adds nothing, and entries that are not objects or extensions
// that are not texts are skipped.
void add_filters(GtkFileChooser* chooser, const nlohmann::json& filters) {
  if (!filters.is_array()) return;
  for (const auto& f : filters) {
    if (!f.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, f.value("name", "").c_str());
    for (const auto& ext : f.value("extensions", nlohmann::json::array())) {
      if (!ext.is_string()) continue;
      std::string e = ext.get<std::string>();
      // Extensions come without the dot: "png" becomes the pattern "*.png", while "*" stays as it
      // is and matches every file.
      gtk_file_filter_add_pattern(filter, e == "*" ? "*" : ("*." + e).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

void on_file_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  // Starts as a successful null, which is how a cancelled dialog is reported; only an accepted
  // response replaces it.
  DialogOutcome out{true, nullptr, {}};
  if (response == GTK_RESPONSE_ACCEPT) {
    // The caller owns both the list and the names in it. The JSON array copies each name, so it
    // can be freed inside the loop.
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    nlohmann::json paths = nlohmann::json::array();
    for (GSList* l = files; l != nullptr; l = l->next) {
      paths.push_back(static_cast<char*>(l->data));
      g_free(l->data);
    }
    g_slist_free(files);
    // With multiple set, even one file arrives as a list: ["/a/x.txt"] rather than "/a/x.txt".
    if (!paths.empty()) out.value = pending->multiple ? paths : paths[0];
  }
  pending->done(std::move(out));
  delete pending;
  // A native dialog is a plain object that no window owns, so the reference taken at creation is
  // dropped here.
  g_object_unref(dialog);
}

void show_file_chooser(const std::string& kind, const nlohmann::json& o, DialogDone done) {
  bool save = kind == "save";
  bool folder = o.value("directory", false);
  // Save wins over directory, so a save request with directory set still gets a save chooser.
  GtkFileChooserAction action = save     ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                         : GTK_FILE_CHOOSER_ACTION_OPEN;
  std::string title = o.value("title", save ? "Save" : "Open");
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new(title.c_str(), main_gtk_window(), action, nullptr, nullptr);
  auto* chooser = GTK_FILE_CHOOSER(dialog);
  // A save names a single target, so multiple is ignored for it.
  auto* pending = new Pending{std::move(done), !save && o.value("multiple", false)};
  gtk_file_chooser_set_select_multiple(chooser, pending->multiple);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  std::string start = o.value("defaultPath", "");
  if (!start.empty()) {
    // A folder is simply opened. For a save, "/home/u/report.txt" opens /home/u and proposes
    // report.txt; if that folder does not exist, only the name is proposed. For an open, the path
    // itself is preselected.
    if (g_file_test(start.c_str(), G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(chooser, start.c_str());
    } else if (save) {
      gchar* dir = g_path_get_dirname(start.c_str());
      gchar* base = g_path_get_basename(start.c_str());
      if (g_file_test(dir, G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, dir);
      gtk_file_chooser_set_current_name(chooser, base);
      g_free(dir);
      g_free(base);
    } else {
      gtk_file_chooser_set_filename(chooser, start.c_str());
    }
  }
  add_filters(chooser, o.value("filters", nlohmann::json::array()));
  g_signal_connect(dialog, "response", G_CALLBACK(on_file_response), pending);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void show_message(const nlohmann::json& o, DialogDone done) {
  std::string kind = o.value("kind", "info");
  GtkMessageType type = kind == "error"     ? GTK_MESSAGE_ERROR
                        : kind == "warning" ? GTK_MESSAGE_WARNING
                                            : GTK_MESSAGE_INFO;
  // The message goes through "%s" because GTK treats this argument as a printf format; a text such
  // as "50% done" would otherwise be misread. No stock buttons are requested, as the labelled one
  // is added below.
  GtkWidget* dialog = gtk_message_dialog_new(main_gtk_window(), GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE, "%s",
                                             o.value("message", "").c_str());
  std::string ok = o.value("okLabel", "Ok");
  gtk_dialog_add_button(GTK_DIALOG(dialog), ok.c_str(), GTK_RESPONSE_OK);
  gtk_window_set_title(GTK_WINDOW(dialog), o.value("title", "").c_str());
  auto* pending = new Pending{std::move(done), false};
  // The handler runs after this function has returned, so the label is copied onto the dialog,
  // which frees it with g_free when it is destroyed.
  g_object_set_data_full(G_OBJECT(dialog), "ok-label", g_strdup(ok.c_str()), g_free);
  g_signal_connect(
      dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
        auto* p = static_cast<Pending*>(data);
        const char* label = static_cast<const char*>(g_object_get_data(G_OBJECT(d), "ok-label"));
        // Closing the box without the button gives another response code and answers null. The
        // label is copied into the JSON before the dialog that holds it is destroyed.
        p->done(DialogOutcome{true, response == GTK_RESPONSE_OK ? nlohmann::json(label) : nlohmann::json(nullptr), {}});
        delete p;
        gtk_widget_destroy(GTK_WIDGET(d));
      }),
      pending);
  gtk_widget_show_all(dialog);
}

}  // namespace

// Everything is moved into the closure because it may run after the caller has returned; mutable
// lets done be moved on from there. Kinds other than "message" go to the file chooser.
void toolkit::show_dialog(std::string kind, nlohmann::json options, DialogDone done) {
  on_gtk_main_thread([kind = std::move(kind), options = std::move(options), done = std::move(done)]() mutable {
    if (kind == "message") {
      show_message(options, std::move(done));
    } else {
      show_file_chooser(kind, options, std::move(done));
    }
  });
}

}  // namespace quorvane::host
