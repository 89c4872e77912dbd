#include "commands/slicer/slice_runner.h"

#include "commands/slicer/child_process.h"
#include "commands/slicer/slicer_text.h"
#include "lib/command_error.h"

namespace quorvane::slicer {

using Clock = std::chrono::steady_clock;
using Kind = ChildEvent::Kind;

namespace {

std::shared_ptr<ChildProcess> start(boost::asio::any_io_executor strand, const std::string& sidecar_name,
                                    const std::string& program, const std::vector<std::string>& args) {
  try {
    return ChildProcess::spawn(strand, program, args);
  } catch (const SpawnError& e) { throw CommandError("Failed to spawn sidecar '" + sidecar_name + "': " + e.what()); }
}

}  // namespace

nlohmann::ordered_json SliceResult::to_json() const {
  nlohmann::ordered_json j;
  j["success"] = success;
  j["gcode_path"] = gcode_path;
  j["stdout"] = stdout_text;
  j["stderr"] = stderr_text;
  j["exit_code"] = exit_code;
  j["duration_ms"] = duration_ms;
  return j;
}

std::optional<int> parse_slicer_progress(std::string_view line) {
  for (size_t i = 0; i < line.size();) {
    if (line[i] < '0' || line[i] > '9') {
      ++i;
      continue;
    }
    // A run of digits matches only when a percent sign follows it directly;
    // no later start inside the run can match if the whole run does not.
    size_t end = i;
    unsigned value = 0;
    bool fits = true;
    for (; end < line.size() && line[end] >= '0' && line[end] <= '9'; ++end) {
      value = value * 10 + static_cast<unsigned>(line[end] - '0');
      if (value > 255) fits = false;
      if (value > 1000) value = 1000;  // keeps the number small; it no longer fits anyway
    }
    if (end < line.size() && line[end] == '%') {
      if (!fits) return std::nullopt;
      return std::min<int>(static_cast<int>(value), 100);
    }
    i = end;
  }
  return std::nullopt;
}

std::string slice_timeout_text(const SliceLimits& limits) {
  return "Slicer process timed out (" +
         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limits.overall).count()) + "s)";
}

boost::asio::awaitable<SliceResult> run_slice(AppHandle& app, boost::asio::any_io_executor strand, SliceRequest req,
                                              Clock::time_point started, SliceLimits limits) {
  auto child = start(strand, req.sidecar_name, req.program,
                     {"--export-gcode", "--load", req.profile_path, "--output", req.output_path, req.stl_path});
  SliceResult result;
  result.gcode_path = req.output_path;
  const auto deadline = started + limits.overall;
  while (true) {
    const auto now = Clock::now();
    if (now > deadline) {
      child->abandon();  // killed here, reaped by the child's own exit watcher
      throw CommandError(slice_timeout_text(limits));
    }
    // Wake at the deadline rather than up to one slice after it.
    const auto wait = std::min<Clock::duration>(limits.wait_slice, deadline - now + std::chrono::milliseconds(1));
    auto ev = co_await child->next(wait);
    if (!ev) continue;
    if (ev->kind == Kind::Stdout) {
      const std::string text = utf8_lossy(ev->line);
      result.stdout_text += text + "\n";
      if (auto pct = parse_slicer_progress(text)) app.emit("slicer://progress", *pct);  // undelivered: dropped
    } else if (ev->kind == Kind::Stderr) {
      result.stderr_text += utf8_lossy(ev->line) + "\n";
    } else {
      result.exit_code = ev->kind == Kind::Terminated ? ev->exit_code : -1;
      break;
    }
  }
  result.success = result.exit_code == 0;
  result.duration_ms =
      static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
  co_return result;
}

boost::asio::awaitable<std::optional<std::string>> run_version(boost::asio::any_io_executor strand,
                                                               std::string sidecar_name, std::string program,
                                                               VersionLimits limits) {
  auto child = start(strand, sidecar_name, program, {"--version"});
  const auto deadline = Clock::now() + limits.overall;
  std::string version;
  while (true) {
    const auto now = Clock::now();
    if (now > deadline) break;
    auto ev =
        co_await child->next(std::min<Clock::duration>(limits.silence, deadline - now + std::chrono::milliseconds(1)));
    if (!ev) break;  // silence
    if (ev->kind == Kind::Terminated || ev->kind == Kind::Closed) break;
    if (ev->kind == Kind::Stdout && version.empty()) version = std::string(trim_space(utf8_lossy(ev->line)));
  }
  // A sidecar still running after the query is of no further use.
  child->abandon();
  if (version.empty()) co_return std::nullopt;
  co_return version;
}

}  // namespace quorvane::slicer
