/*
 * Answers dialogs from a JSON queue on disk instead of asking a user. Each call reads the whole
 * file, takes the first entry, writes the rest back, and only then checks that entry against the
 * requested kind. Problems come back as failed outcomes with a text, while nullopt means that no
 * queue is configured.
 */
#include "host/facilities/dialog/dialog.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace quorvane::host {
namespace {

DialogOutcome failure(std::string text) { return DialogOutcome{false, nullptr, std::move(text)}; }

// Cancel wins over the other keys, and paths over path. A message without a button text answers
// "Ok"; a file dialog without a usable key fails.
DialogOutcome answer_value(const nlohmann::json& a, std::string_view kind) {
  if (a.value("cancel", false)) return DialogOutcome{true, nullptr, {}};
  if (kind == "message") {
    return DialogOutcome{
        true, a.contains("button") && a["button"].is_string() ? a["button"] : nlohmann::json("Ok"), {}};
  }
  if (a.contains("paths") && a["paths"].is_array()) {
    for (const auto& p : a["paths"]) {
      if (!p.is_string()) return failure("dialog answer paths must be texts");
    }
    return DialogOutcome{true, a["paths"], {}};
  }
  if (a.contains("path") && a["path"].is_string()) return DialogOutcome{true, a["path"], {}};
  return failure("dialog answer for " + std::string(kind) + " has no path, paths or cancel");
}

}  // namespace

std::optional<DialogOutcome> take_scripted_answer(std::string_view kind) {
  const char* file = std::getenv("QUORVANE_DIALOG_ANSWERS");
  if (file == nullptr || *file == '\0') return std::nullopt;
  // Dialogs may be opened from several threads; the lock keeps two of them in this process from
  // taking the same entry.
  static std::mutex m;
  std::lock_guard lk(m);
  std::ifstream in(file);
  if (!in) return failure(std::string("dialog answer file cannot be read: ") + file);
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions off, broken JSON yields a discarded value, which is not an array and so fails
  // the next check.
  auto queue = nlohmann::json::parse(text.str(), nullptr, false);
  if (!queue.is_array()) return failure(std::string("dialog answer file is not a JSON list: ") + file);
  if (queue.empty()) return failure("dialog answer queue is empty: no answer for " + std::string(kind));
  nlohmann::json first = queue.front();
  queue.erase(queue.begin());
  // The rest is written back whole (then renamed) so a reader never sees half a file.
  std::string tmp = std::string(file) + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << queue.dump(2) << "\n";
    if (!out) return failure(std::string("dialog answer file cannot be written: ") + file);
  }
  if (std::rename(tmp.c_str(), file) != 0) return failure(std::string("dialog answer file cannot be written: ") + file);
  // The entry has already left the file, so a mismatch uses it up: with [save, open] queued, a
  // message dialog fails and leaves [open].
  if (!first.is_object()) return failure("dialog answer must be an object");
  std::string want = first.value("kind", "");
  if (want != kind) {
    return failure("dialog answer queue expected a " + want + " dialog, the page opened " + std::string(kind));
  }
  return answer_value(first, kind);
}

}  // namespace quorvane::host
