/*
 * Covers the two slicer commands that do not slice: asking a sidecar for its version and launching
 * a slicer as a separate program. Version tests check which output line is chosen and that both
 * the silence limit and the overall limit end the wait. Launch tests use the returned pid to
 * inspect the process through /proc and to wait until it has been reaped. Several checks depend on
 * timing, so their bounds leave room around the limits.
 */
#include "commands/slicer/slice_runner.h"
#include "slicer_fixture.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_future.hpp>
#include <gmock/gmock.h>

#include <signal.h>

#include <thread>

namespace quorvane::slicer {
namespace {

using slicer_testing::fixture;
using slicer_testing::read_file;
using slicer_testing::SlicerCommandTest;
namespace asio = boost::asio;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST_F(SlicerCommandTest, VersionIsTheFirstNonBlankOutputLineTrimmed) {
  install_sidecar("version-blank-first.sh");
  Reply r = call("get_slicer_version", {{"slicerBinary", "binaries/prusa-slicer-console"}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, "PrusaSlicer-2.8.1+linux");
}

TEST_F(SlicerCommandTest, VersionIsNullWhenNothingIsPrintedOnStandardOutput) {
  install_sidecar("version-none.sh");
  Reply r = call("get_slicer_version", {{"slicerBinary", "prusa-slicer-console"}});
  ASSERT_TRUE(r.ok) << r.error;
  // Printing nothing on standard output is a successful answer of null, not an error.
  EXPECT_TRUE(r.value.is_null());
}

TEST_F(SlicerCommandTest, ASilentSidecarHitsTheSilenceLimitAndIsStopped) {
  install_sidecar("version-late.sh");
  const auto start = Clock::now();
  Reply r = call("get_slicer_version", {{"slicerBinary", "prusa-slicer-console"}});
  const auto took = Clock::now() - start;
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.value.is_null()) << r.value.dump();
  // The window surrounds a silence limit of about 2 s and closes before the 3 s at which the
  // script would print.
  EXPECT_GE(took, 1900ms);
  EXPECT_LT(took, 2900ms);  // the version printed at 3 s is never waited for
  const pid_t pid = std::stoi(read_file(app.folders().home / "version.pid"));
  bool gone = false;
  // Up to 100 checks 20 ms apart, so about 2 s. The pid has to vanish entirely, because a zombie
  // still answers signal 0.
  for (int i = 0; i < 100 && !gone; ++i) {
    gone = ::kill(pid, 0) != 0 && errno == ESRCH;
    if (!gone) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(gone) << "the sidecar was left running or unreaped";
}

TEST_F(SlicerCommandTest, AChattySidecarEndsAtTheOverallLimitWithItsFirstLine) {
  auto strand = asio::make_strand(runtime.io());
  const auto start = Clock::now();
  // Calls run_version directly, because the command offers no way to pass limits. The fixture's
  // own path is used, so no sidecar needs to be installed.
  auto version = asio::co_spawn(strand,
                                run_version(strand, "prusa-slicer-console", fixture("version-chatty.sh").string(),
                                            VersionLimits{1500ms, 1000ms}),
                                asio::use_future)
                     .get();
  const auto took = Clock::now() - start;
  EXPECT_EQ(version, "v1");
  // The limits are 1500 ms overall and 1000 ms of silence. Ending no sooner than 1400 ms shows
  // that continuing output kept the silence limit from ending the run; the first line read by then
  // is still the answer.
  EXPECT_GE(took, 1400ms);
  EXPECT_LT(took, 2500ms);
}

TEST_F(SlicerCommandTest, VersionOfAnAbsentSidecarIsASpawnError) {
  Reply r = call("get_slicer_version", {{"slicerBinary", "orca-slicer-console"}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Failed to spawn sidecar 'orca-slicer-console': No such file or directory");
}

TEST_F(SlicerCommandTest, LaunchedSlicerRunsInItsOwnSessionAndLeavesNoZombie) {
  Reply r = call("launch_slicer", {{"executablePath", fixture("launched.sh").string()}});
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_TRUE(r.value.is_number_unsigned());
  const pid_t pid = r.value.get<pid_t>();
  // Field 6 of /proc/<pid>/stat is the session: the program leads its own.
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  // The program must still exist at this point, since its /proc entry disappears once it is
  // reaped.
  ASSERT_FALSE(stat.empty());
  // Skips the pid and the program name, which may contain spaces. What is left starts at field 3,
  // so the session is the fourth word read.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  // This local `state` hides the fixture's member of the same name for the rest of the test.
  std::string state, ppid, pgrp, session;
  fields >> state >> ppid >> pgrp >> session;
  EXPECT_EQ(session, std::to_string(pid));
  bool gone = false;
  // About 3 s for the program to end by itself and be reaped; the test sends it no real signal.
  for (int i = 0; i < 150 && !gone; ++i) {
    gone = ::kill(pid, 0) != 0 && errno == ESRCH;
    if (!gone) std::this_thread::sleep_for(20ms);
  }
  EXPECT_TRUE(gone) << "the launched program was not reaped after it ended";
}

// A failed start has to reach the caller as an error with the system's reason, not as a pid of a
// child that never ran the program.
TEST_F(SlicerCommandTest, LaunchingAMissingProgramGivesTheSystemsText) {
  Reply r = call("launch_slicer", {{"executablePath", (tmp.path() / "no-such-slicer").string()}});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Failed to launch slicer: No such file or directory");
}

}  // namespace
}  // namespace quorvane::slicer
