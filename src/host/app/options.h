#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

namespace quorvane::host {

// The fixed default port of the headless mode, so the browser's local storage
// stays with one origin from start to start.
inline constexpr std::uint16_t kDefaultHeadlessPort = 47400;

struct Options {
  bool headless = false;                            // --headless (also chosen without a display)
  std::uint16_t port = kDefaultHeadlessPort;        // --port N; 0 takes a free port
  bool open = false;                                // --open: open the start address in the default browser
  std::optional<std::filesystem::path> assets_dir;  // --assets-dir DIR instead of the embedded interface
  bool exit_on_first_command = false;               // --exit-on-first-command: smoke tests and start-up benchmarks
  std::string exit_on_command;                      // --exit-on-command NAME: print that call and exit with success
};

// Parses the command line; the error text for a bad one.
std::variant<Options, std::string> parse_options(int argc, char** argv);

// Help text printed for --help and bad options.
std::string usage_text();

// True when the window mode can run: a display is named and --headless was not given.
bool wants_window(const Options& options);

}  // namespace quorvane::host
