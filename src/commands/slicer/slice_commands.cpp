// The commands that run slicer programs: slicing, version query and launch.
#include "commands/slicer/child_process.h"
#include "commands/slicer/sidecar.h"
#include "commands/slicer/slice_runner.h"
#include "commands/slicer/slicer_commands.h"

#include "lib/command_error.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace quorvane::slicer {

namespace asio = boost::asio;

boost::asio::awaitable<nlohmann::ordered_json> slice_model(CommandContext& ctx, const CommandArgs& args) {
  const auto started = std::chrono::steady_clock::now();
  SliceRequest req;
  req.sidecar_name = args.text("slicerBinary");
  req.profile_path = args.text("profilePath");
  req.stl_path = args.text("stlPath");
  req.output_path = args.text("outputPath");
  // Without an output path the slicer would pick its own place, and the
  // answer could not say where the G-code went.
  if (req.output_path.empty()) throw CommandError("slice_model: outputPath must not be empty");
  req.program = sidecar_program(ctx.app.folders(), req.sidecar_name).string();
  // One strand per run: the child's readers and this loop share its state.
  auto strand = asio::make_strand(ctx.runtime.io());
  auto result = co_await asio::co_spawn(strand, run_slice(ctx.app, strand, std::move(req), started, SliceLimits{}),
                                        asio::use_awaitable);
  co_return result.to_json();
}

boost::asio::awaitable<nlohmann::ordered_json> get_slicer_version(CommandContext& ctx, const CommandArgs& args) {
  const std::string name = args.text("slicerBinary");
  const std::string program = sidecar_program(ctx.app.folders(), name).string();
  auto strand = asio::make_strand(ctx.runtime.io());
  auto version =
      co_await asio::co_spawn(strand, run_version(strand, name, program, VersionLimits{}), asio::use_awaitable);
  if (!version) co_return nullptr;
  co_return *version;
}

boost::asio::awaitable<nlohmann::ordered_json> launch_slicer(CommandContext&, const CommandArgs& args) {
  const std::string path = args.text("executablePath");
  try {
    co_return static_cast<std::uint32_t>(spawn_detached(path));
  } catch (const SpawnError& e) { throw CommandError(std::string("Failed to launch slicer: ") + e.what()); }
}

}  // namespace quorvane::slicer
