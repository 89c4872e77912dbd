// Window mode's toolkit functions, forwarded to the window module, which is
// loaded on first use from the executable's own folder.
#include "host/window/window_module.h"

#include "host/facilities/window/window_answers.h"
#include "host/window/webview_runtime.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <variant>

namespace quorvane::host {
namespace {

std::filesystem::path module_path() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (ec ? std::filesystem::path(".") : exe.parent_path()) / kWindowModuleFile;
}

// The module once loaded, or why it could not be.
std::variant<const WindowModule*, std::string> load() {
  const auto path = module_path();
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const std::string why = ::dlerror();
    // The web view's own libraries missing is the missing runtime.
    if (why.find("libwebkit2gtk") != std::string::npos || why.find("libjavascriptcoregtk") != std::string::npos) {
      return std::string(kNoWebviewRuntime);
    }
    return "cannot load the window module " + path.string() + ": " + why;
  }
  auto entry = reinterpret_cast<const WindowModule* (*)()>(::dlsym(handle, kWindowModuleEntry));
  if (entry == nullptr) return path.string() + " is not the window module: " + ::dlerror();
  return entry();
}

const std::variant<const WindowModule*, std::string>& loaded() {
  static std::once_flag once;
  static std::variant<const WindowModule*, std::string> result;
  std::call_once(once, [] { result = load(); });
  return result;
}

// Window mode loads the module first of all (init_window_toolkit), so every
// later call finds it.
const WindowModule& module() { return *std::get<const WindowModule*>(loaded()); }

}  // namespace

std::optional<std::string> init_window_toolkit() {
  if (const auto* why = std::get_if<std::string>(&loaded())) return *why;
  return module().init();
}

std::optional<std::string> open_main_window(const WindowSetup& setup) {
  if (!webview_runtime_present()) return std::string(kNoWebviewRuntime);
  return module().open_main_window(setup);
}

void run_window_loop() { module().run_loop(); }

void show_gtk_dialog(std::string kind, nlohmann::json options, DialogDone done) {
  if (const auto* why = std::get_if<std::string>(&loaded())) return done(DialogOutcome{false, nullptr, *why});
  module().show_dialog(std::move(kind), std::move(options), std::move(done));
}

void gtk_window_answer(std::string op,
                       std::function<void(bool ok, nlohmann::ordered_json value, std::string error)> done) {
  if (const auto* why = std::get_if<std::string>(&loaded())) return done(false, nullptr, *why);
  module().window_answer(std::move(op), std::move(done));
}

}  // namespace quorvane::host
