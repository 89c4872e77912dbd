/*
 * Reads the command line from left to right into Options and decides between window and headless
 * mode. The first bad argument ends the parsing with its message, and an option given twice keeps
 * the later value.
 */
#include "host/app/options.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

namespace quorvane::host {

std::variant<Options, std::string> parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // Moves the loop's index on, so the value is not read again as an option. It is taken as it
    // stands: "--assets-dir --open" makes "--open" the folder.
    auto value = [&](std::string_view name) -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      (void)name;
      return std::string_view(argv[++i]);
    };
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--open") {
      o.open = true;
    } else if (a == "--exit-on-first-command") {
      o.exit_on_first_command = true;
    } else if (a == "--exit-on-command") {
      auto v = value(a);
      if (!v || v->empty()) return std::string("--exit-on-command needs a command name");
      o.exit_on_command = std::string(*v);
    } else if (a == "--port") {
      auto v = value(a);
      unsigned n = 0;
      if (!v) return std::string("--port needs a number");
      auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
      // The end check refuses "80x", and from_chars itself refuses an empty text, a sign or a
      // number too large for the type. The range is checked before the cast, which would turn
      // 65536 into 0.
      if (ec != std::errc{} || end != v->data() + v->size() || n > 65535) {
        return "--port: not a port number: " + std::string(*v);
      }
      o.port = static_cast<std::uint16_t>(n);
    } else if (a == "--assets-dir") {
      auto v = value(a);
      if (!v || v->empty()) return std::string("--assets-dir needs a folder");
      o.assets_dir = std::filesystem::path(*v);
    } else {
      return "unknown option: " + std::string(a);
    }
  }
  return o;
}

std::string usage_text() {
  return "usage: quorvane [--headless] [--port N] [--open] [--assets-dir DIR]\n"
         "                [--exit-on-first-command] [--exit-on-command NAME]\n"
         "  --headless        serve the interface on 127.0.0.1 instead of opening a window\n"
         "  --port N          headless port (default 47400; 0 takes a free port)\n"
         "  --open            open the headless address in the default browser\n"
         "  --assets-dir DIR  serve the interface from DIR instead of the built-in copy\n";
}

bool wants_window(const Options& options) {
  if (options.headless) return false;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as not set. With neither display named, the
    // application runs headless even without the option.
    if (v != nullptr && *v != '\0') return true;
  }
  return false;
}

}  // namespace quorvane::host
