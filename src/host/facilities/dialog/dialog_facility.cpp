// Dialogs: the scripted answer queue when QUORVANE_DIALOG_ANSWERS is set (both
// modes), else the GTK dialogs in window mode. What the user picks is
// admitted to the file facility for the rest of the run; an executable picked
// in a dialog opened with {"pick": "slicer"} may also run as a slicer.
#include "host/facilities/dialog/dialog.h"
#include "host/facilities/facility_parts.h"
#include "host/facilities/support/facility_support.h"

namespace quorvane::host {
namespace {

void admit_answer(Scopes& scopes, const std::string& kind, const nlohmann::json& options, const nlohmann::json& v) {
  bool folder = kind == "open" && options.is_object() && options.value("directory", false);
  // Only a dialog that picks a slicer makes its file a program that may run.
  const auto pick = options.is_object() && options.contains("pick") && options["pick"].is_string()
                        ? options["pick"].get<std::string>()
                        : std::string();
  const bool as_slicer = kind == "open" && pick == "slicer";
  auto admit = [&](const nlohmann::json& p) {
    if (p.is_string() && !p.get<std::string>().empty() && p.get<std::string>()[0] == '/') {
      scopes.admit_picked(p.get<std::string>(), folder, as_slicer);
    }
  };
  if (v.is_array()) {
    for (const auto& p : v) admit(p);
  } else {
    admit(v);
  }
}

FacilityHandler dialog_handler(std::string kind, HostMode mode, ScopesPtr scopes) {
  return [kind, mode, scopes](FacilityCall call, FacilityDone done) {
    nlohmann::json options = call.args.is_object() ? call.args : nlohmann::json::object();
    auto finish = [kind, options, scopes, done](DialogOutcome out) {
      if (!out.ok) return done(Reply::failure(out.error));
      if (kind != "message") admit_answer(*scopes, kind, options, out.value);
      done(Reply::success(out.value));
    };
    try {
      if (auto scripted = take_scripted_answer(kind)) return finish(std::move(*scripted));
    } catch (const std::exception& e) {
      return done(Reply::failure(std::string("dialog answer file is malformed: ") + e.what()));
    }
    if (mode != HostMode::Window) {
      return done(
          Reply::failure("no dialog is available: headless mode has no window and "
                         "QUORVANE_DIALOG_ANSWERS names no answer file"));
    }
    show_gtk_dialog(kind, std::move(options), finish);
  };
}

}  // namespace

void register_dialog_facility(FacilityRegistry& registry, const HostEnv& env, ScopesPtr scopes) {
  for (const char* kind : {"open", "save", "message"}) {
    registry.add(std::string("dialog|") + kind, dialog_handler(kind, env.mode, scopes));
  }
}

}  // namespace quorvane::host
