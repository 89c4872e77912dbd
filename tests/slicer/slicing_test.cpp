#include "commands/slicer/slice_runner.h"
#include "lib/command_error.h"
#include "slicer_fixture.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>
#include <gmock/gmock.h>

#include <signal.h>

#include <thread>

namespace quorvane::slicer {
namespace {

using slicer_testing::read_file;
using slicer_testing::SlicerCommandTest;
namespace fs = std::filesystem;
namespace asio = boost::asio;
using namespace std::chrono_literals;

TEST(SlicerProgress, FirstPercentageOfALineCappedAt100) {
  // Digits count only when they touch the percent sign, so "45 %" gives nothing and "99.5%" gives
  // 5. Values up to 255 are capped at 100, while larger ones give no result. The first percentage
  // settles the line: in "300% 50%" the unusable 300 is not replaced by the 50.
  const std::vector<std::pair<std::string, std::optional<int>>> cases{
      {"0%", 0},         {"45%", 45},      {"100%", 100},        {"150%", 100}, {"255%", 100},
      {"256%", {}},      {"300% 50%", {}}, {"20% then 30%", 20}, {"45 %", {}},  {"99.5%", 5},
      {"no number", {}}, {"%", {}},        {"abc12%x", 12},      {"0045%", 45}, {"12345678901234567890%", {}},
  };
  for (const auto& [line, want] : cases) EXPECT_EQ(parse_slicer_progress(line), want) << line;
}

TEST(SlicerProgress, TimeOutTextNamesTheLimit) {
  // The default limits amount to ten minutes, and the text shows them in whole seconds.
  EXPECT_EQ(slice_timeout_text(SliceLimits{}), "Slicer process timed out (600s)");
}

TEST_F(SlicerCommandTest, SliceModelPassesTheCommandLineAndCollectsOutput) {
  install_sidecar("echo-args.sh");
  // The output, profile and model paths all contain a space, so any splitting on the way to the
  // slicer would show up as extra arg: lines.
  const fs::path out = tmp.path() / "out dir.gcode";
  Reply r = call("slice_model", {{"slicerBinary", "binaries/prusa-slicer-console"},
                                 {"profilePath", "/profiles/my printer.ini"},
                                 {"stlPath", "/models/part one.stl"},
                                 {"outputPath", out.string()}});
  ASSERT_TRUE(r.ok) << r.error;
  std::vector<std::string> keys;
  // Walks the reply in its stored order, so this checks the order of the keys as well as their
  // names.
  for (const auto& [k, v] : r.value.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"success", "gcode_path", "stdout", "stderr", "exit_code", "duration_ms"}));
  EXPECT_EQ(r.value["success"], true);
  EXPECT_EQ(r.value["exit_code"], 0);
  EXPECT_EQ(r.value["gcode_path"], out.string());
  EXPECT_EQ(r.value["stdout"], "arg:--export-gcode\narg:--load\narg:/profiles/my printer.ini\narg:--output\narg:" +
                                   out.string() + "\narg:/models/part one.stl\n");
  EXPECT_EQ(r.value["stderr"], "a warning\n");
  // The duration differs from run to run, so only its type is checked: an unsigned whole number.
  EXPECT_TRUE(r.value["duration_ms"].is_number_unsigned());
  EXPECT_EQ(read_file(out), "; fake gcode\n");
  // The script prints no percentage, so no event may be sent.
  EXPECT_TRUE(app.events_named("slicer://progress").empty());
}

TEST_F(SlicerCommandTest, ProgressComesFromStandardOutputOnly) {
  install_sidecar("progress.sh", "orca-slicer-console");
  Reply r = call("slice_model", {{"slicerBinary", "orca-slicer-console"},
                                 {"profilePath", "p.ini"},
                                 {"stlPath", "m.stl"},
                                 {"outputPath", "o.gcode"}});
  ASSERT_TRUE(r.ok) << r.error;
  std::vector<int> progress;
  for (const auto& e : app.events_named("slicer://progress")) progress.push_back(e.payload.get<int>());
  // Lines and events match up like this: 150% is capped to the second 100, "300% 50%" and "45 %
  // spaced" send nothing, 99.5% sends 5, and "two 20% and 30%" sends only 20. The 77% on standard
  // error appears in the reply but not here. Equal values in a row are both sent.
  EXPECT_EQ(progress, (std::vector<int>{0, 45, 100, 100, 5, 20, 60, 70, 12}));
  EXPECT_EQ(r.value["stdout"],
            "start\n0%\n45% done\nprogress 100%\n150%\n300% 50%\n45 % spaced\n99.5%\ntwo 20% and 30%\n"
            "redrawn 60%\nredrawn 70%\nlast line without end 12%\n");
  EXPECT_EQ(r.value["stderr"], "77%\n");
  // A failing slicer is an answer, not an error.
  EXPECT_EQ(r.value["success"], false);
  EXPECT_EQ(r.value["exit_code"], 1);
}

TEST_F(SlicerCommandTest, UndeliverableProgressDoesNotStopSlicing) {
  install_sidecar("progress.sh");
  // Makes the fake application refuse events. The run must still reach the script's own exit code
  // 1, the same one as in the previous test.
  app.fail_emits(true);
  Reply r =
      call("slice_model",
           {{"slicerBinary", "prusa-slicer-console"}, {"profilePath", "p"}, {"stlPath", "s"}, {"outputPath", "o"}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value["exit_code"], 1);
}

TEST_F(SlicerCommandTest, ASlicerEndedByASignalHasNoExitCode) {
  install_sidecar("killed.sh");
  Reply r =
      call("slice_model",
           {{"slicerBinary", "prusa-slicer-console"}, {"profilePath", "p"}, {"stlPath", "s"}, {"outputPath", "o"}});
  ASSERT_TRUE(r.ok) << r.error;
  // A process ended by a signal has no exit status, so -1 stands in for it. The command itself
  // still succeeds, and what was printed before the end is kept.
  EXPECT_EQ(r.value["exit_code"], -1);
  EXPECT_EQ(r.value["success"], false);
  EXPECT_EQ(r.value["stdout"], "about to die\n");
}

TEST_F(SlicerCommandTest, AMissingOrEmptyOutputPathIsRejectedBeforeTheSlicerStarts) {
  install_sidecar("echo-args.sh");
  // An absent key and an empty value are refused with different texts: the first is the general
  // missing-key message, the second belongs to slice_model.
  Reply missing =
      call("slice_model", {{"slicerBinary", "prusa-slicer-console"}, {"profilePath", "p"}, {"stlPath", "s"}});
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.error, "command slice_model missing required key outputPath");
  Reply empty =
      call("slice_model",
           {{"slicerBinary", "prusa-slicer-console"}, {"profilePath", "p"}, {"stlPath", "s"}, {"outputPath", ""}});
  EXPECT_FALSE(empty.ok);
  EXPECT_EQ(empty.error, "slice_model: outputPath must not be empty");
  // Checked after both calls, so one look covers the two refusals.
  EXPECT_FALSE(fs::exists(app.folders().home / "slicer-started"));
}

TEST_F(SlicerCommandTest, SidecarErrors) {
  // Only the three sidecars can be started through these commands.
  Reply unknown =
      call("slice_model", {{"slicerBinary", "/bin/sh"}, {"profilePath", "p"}, {"stlPath", "s"}, {"outputPath", "o"}});
  EXPECT_FALSE(unknown.ok);
  EXPECT_THAT(unknown.error, ::testing::StartsWith("Failed to create sidecar '/bin/sh': "));
  // Resolved as a path, this would lead to a known sidecar's name, yet it is refused: the given
  // text has to match, not the place it leads to.
  Reply traversal = call("get_slicer_version", {{"slicerBinary", "binaries/../prusa-slicer-console"}});
  EXPECT_THAT(traversal.error, ::testing::StartsWith("Failed to create sidecar 'binaries/../prusa-slicer-console': "));
  // Known but not shipped in this folder: the spawn fails with the system's text.
  Reply absent =
      call("slice_model",
           {{"slicerBinary", "bambu-studio-console"}, {"profilePath", "p"}, {"stlPath", "s"}, {"outputPath", "o"}});
  EXPECT_FALSE(absent.ok);
  EXPECT_EQ(absent.error, "Failed to spawn sidecar 'bambu-studio-console': No such file or directory");
}

// The process is gone entirely: killed and reaped, not left as a zombie.
bool process_gone(pid_t pid, std::chrono::milliseconds within) {
  // Signal 0 delivers nothing and only tests whether the pid exists. A zombie still exists, so
  // ESRCH appears only once the parent has reaped the process.
  const auto until = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < until) {
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

// Killed: gone, or a zombie waiting for a parent that is not ours.
bool process_dead(pid_t pid) {
  // The stat line looks like "42 (sh) Z 1": the state letter stands two characters after the
  // closing parenthesis. The last one is searched for because a program name may itself contain
  // parentheses or spaces. An empty text means that the entry could not be read, which is taken as
  // gone.
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  if (stat.empty()) return true;
  const auto close = stat.rfind(')');
  return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] == 'Z';
}

TEST_F(SlicerCommandTest, TheOverallLimitKillsAndReapsTheSlicer) {
  install_sidecar("hang.sh");
  // Handed over in the place of the profile path; the script's .pid and .child files are read back
  // from beside it further down.
  const fs::path control = tmp.path() / "control";
  auto strand = asio::make_strand(runtime.io());
  SliceRequest req{"prusa-slicer-console", (app.folders().resources / "binaries/prusa-slicer-console").string(),
                   control.string(), "m.stl", "o.gcode"};
  const auto started = std::chrono::steady_clock::now();
  // The coroutine runs on the runtime's threads, and the future brings its result or exception
  // back to this one. The same strand is passed to run_slice as well.
  auto future =
      asio::co_spawn(strand, run_slice(app, strand, req, started, SliceLimits{2000ms, 1000ms}), asio::use_future);
  // future.get() rethrows what the coroutine threw. Without a time-out it returns normally, and
  // FAIL ends the test.
  try {
    future.get();
    FAIL() << "no time-out";
  } catch (const CommandError& e) { EXPECT_EQ(std::string(e.what()), "Slicer process timed out (2s)"); }
  const auto took = std::chrono::steady_clock::now() - started;
  // The lower bound shows that the slicer was not stopped early, and the upper one leaves 1.5 s
  // for ending and collecting it.
  EXPECT_GE(took, 2000ms);
  EXPECT_LT(took, 3500ms);
  // Output before the limit still produced progress.
  ASSERT_EQ(app.events_named("slicer://progress").size(), 1u);
  const pid_t pid = std::stoi(read_file(control.string() + ".pid"));
  const pid_t child = std::stoi(read_file(control.string() + ".child"));
  // The slicer is a direct child of this process, so it must be reaped as well as killed. What it
  // started in turn has another parent once orphaned, so for that process being a zombie is
  // enough.
  EXPECT_TRUE(process_gone(pid, 3000ms)) << "slicer " << pid << " still exists";
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(process_dead(child)) << "what the slicer started still runs";
}

}  // namespace
}  // namespace quorvane::slicer
