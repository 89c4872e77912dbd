#pragma once
#include "lib/app_handle.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::slicer {

// The answer of one slicing run.
struct SliceResult {
  bool success = false;
  std::string gcode_path;
  std::string stdout_text;
  std::string stderr_text;
  std::int32_t exit_code = -1;
  std::uint64_t duration_ms = 0;

  nlohmann::ordered_json to_json() const;  // keys "success", "gcode_path", "stdout", "stderr", ...
};

struct SliceLimits {
  std::chrono::milliseconds overall{600'000};   // from the start of the command
  std::chrono::milliseconds wait_slice{1'000};  // longest single wait for output
};

struct VersionLimits {
  std::chrono::milliseconds overall{10'000};  // from the spawn
  std::chrono::milliseconds silence{2'000};   // no event for this long ends the query
};

struct SliceRequest {
  std::string sidecar_name;  // for error texts
  std::string program;       // the sidecar's program file
  std::string profile_path;
  std::string stl_path;
  std::string output_path;
};

// The percentage of the first "<digits>%" in a line, capped at 100; nothing
// when there is none or its number is above 255.
std::optional<int> parse_slicer_progress(std::string_view line);

// "Slicer process timed out (600s)" for the default limit.
std::string slice_timeout_text(const SliceLimits& limits);

// Runs the slicer and collects its output, emitting "slicer://progress".
// Must run on `strand`. Throws CommandError for spawn failures and the time-out
// (the child is then killed and reaped).
boost::asio::awaitable<SliceResult> run_slice(AppHandle& app, boost::asio::any_io_executor strand, SliceRequest req,
                                              std::chrono::steady_clock::time_point started, SliceLimits limits);

// Runs `program --version` and answers its first non-blank output line, trimmed.
// Must run on `strand`. Throws CommandError when it cannot start.
boost::asio::awaitable<std::optional<std::string>> run_version(boost::asio::any_io_executor strand,
                                                               std::string sidecar_name, std::string program,
                                                               VersionLimits limits);

}  // namespace quorvane::slicer
