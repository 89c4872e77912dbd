#pragma once
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::host {

// What a dialog answered: for "open" null (cancelled), a path, or a list of
// paths (several files); for "save" null or a path; for "message" the label
// of the button pressed. Or an error text.
struct DialogOutcome {
  bool ok = true;
  nlohmann::json value;
  std::string error;
};
using DialogDone = std::function<void(DialogOutcome)>;

// The scripted answer queue for tests and automation: the JSON file that
// QUORVANE_DIALOG_ANSWERS names holds a list of answers, each an object with
// "kind" ("open", "save", "message") and "paths", "path", "button" or
// "cancel": true. The first answer is taken and removed from the file.
// Nullopt when the variable is not set.
std::optional<DialogOutcome> take_scripted_answer(std::string_view kind);

// Shows a GTK dialog on the GTK main thread and answers when the user closes it.
// `options`: title, defaultPath, multiple, directory, filters [{name, extensions}]
// for file choosers; title, message, kind ("info", "warning", "error"), okLabel
// for messages.
void show_gtk_dialog(std::string kind, nlohmann::json options, DialogDone done);

}  // namespace quorvane::host
