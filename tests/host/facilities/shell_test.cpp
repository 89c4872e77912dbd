/*
 * Runs the shell facility through a harness that calls operations by name, against small scripts
 * the tests write themselves, several under slicer names in the resources' binaries folder. A
 * spawn answers with a pid and an event name; output lines and a closing "terminated" payload then
 * arrive as app events, so a test waits for a number of events before it reads them. An execute
 * puts exit code and collected output in its own reply. The later tests start a script with a
 * background helper and look in /proc to see that both are gone after a close, a time-out or the
 * page's end.
 */
#include "harness.h"
#include "host/acl/scopes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

namespace quorvane::testing {
namespace {

TEST(ShellFacility, ProgramsOutsideTheScopeAreRefused) {
  FacilityHarness h;
  // The fourth name ends in an accepted program's name but climbs out through "..", so a check of
  // the last path component alone would let it pass.
  for (const char* program : {"/bin/sh", "sh", "bash", "../exe/binaries/prusa-slicer-console", "rm"}) {
    EXPECT_EQ(h.call("shell|spawn", {{"program", program}, {"args", {"-c", "true"}}}).error,
              "program not allowed on the configured scope: " + std::string(program));
  }
  EXPECT_EQ(h.call("shell|execute", {{"program", "/bin/true"}}).error,
            "program not allowed on the configured scope: /bin/true");
}

TEST(ShellFacility, SidecarRunsWithItsLinesAndExitCode) {
  FacilityHarness h;
  write_file(h.folders().resources / "binaries" / "prusa-slicer-console",
             "#!/bin/sh\necho \"slicing $1\"\necho 'warning: thin wall' >&2\nprintf 'last line'\nexit 3\n", true);
  // The single argument holds spaces and a semicolon. It must come back whole as $1, which shows
  // that no shell splits or interprets it on the way.
  auto r = h.call(
      "shell|spawn",
      {{"program", "binaries/prusa-slicer-console"}, {"args", {"a b; rm -rf /"}}, {"event", "shell://child/job-1"}});
  ASSERT_TRUE(r.ok) << r.error;
  // Four events: two lines from stdout, one from stderr and the termination. The script's "last
  // line" has no newline at its end and must still be delivered as a line.
  ASSERT_TRUE(h.app().wait_for_events(4, std::chrono::seconds(10)));
  std::vector<std::string> lines;
  nlohmann::json end;
  for (const auto& e : h.app().events_named("shell://child/job-1")) {
    if (e.payload["type"] == "terminated") end = e.payload;
    else lines.push_back(e.payload["type"].get<std::string>() + ":" + e.payload["data"].get<std::string>());
  }
  std::sort(lines.begin(), lines.end());  // stdout and stderr interleave freely
  EXPECT_EQ(lines, (std::vector<std::string>{"stderr:warning: thin wall", "stdout:last line",
                                             "stdout:slicing a b; rm -rf /"}));
  EXPECT_EQ(end["code"], 3);

  auto ex = h.call("shell|execute", {{"program", "prusa-slicer-console"}, {"args", {"--version"}}});
  ASSERT_TRUE(ex.ok) << ex.error;
  EXPECT_EQ(ex.value["code"], 3);
  // The same script, now named without its folder. Each line is given back with a newline, even
  // the last one, which was printed without; the warning is absent because it went to stderr.
  EXPECT_EQ(ex.value["stdout"], "slicing --version\nlast line\n");
}

TEST(ShellFacility, PageEnvironmentNeverChoosesTheProgram) {
  FacilityHarness h;
  // The script creates this file only when it runs, so its absence after the refused calls shows
  // that no child was started, which the error text alone would not prove.
  const auto marker = h.root() / "ran";
  write_file(h.folders().resources / "binaries" / "prusa-slicer-console",
             "#!/bin/sh\necho \"$SLICER_NOTE\" > '" + marker.string() + "'\n", true);
  const std::string chooses = " may not be set by the page: it chooses the program or the code a child runs";
  struct Case {
    const char* name;
    const char* value;
    std::string error;
  } cases[] = {
      {"QUORVANE_PRUSA_SLICER", "/bin/sh", "environment variable QUORVANE_PRUSA_SLICER" + chooses},
      {"QUORVANE_ORCA_SLICER", "/bin/sh", "environment variable QUORVANE_ORCA_SLICER" + chooses},
      {"PATH", "/tmp", "environment variable PATH" + chooses},
      {"HOME", "/tmp", "environment variable HOME" + chooses},
      {"LD_PRELOAD", "/tmp/x.so", "environment variable LD_PRELOAD" + chooses},
      {"LD_LIBRARY_PATH", "/tmp", "environment variable LD_LIBRARY_PATH" + chooses},
      {"BASH_ENV", "/tmp/x", "environment variable BASH_ENV" + chooses},
      {"BASH_FUNC_echo%%", "() { id; }",
       "environment name \"BASH_FUNC_echo%%\" is refused: only letters, digits and _ may name a variable"},
  };
  for (const auto& c : cases) {
    for (const char* op : {"shell|spawn", "shell|execute"}) {
      // SLICER_NOTE is accepted on its own further down, so each refusal here must come from the
      // second variable, and one bad name refuses the whole call instead of being dropped. The
      // last case fails on its percent signs and therefore gets the other message.
      auto r = h.call(op, {{"program", "prusa-slicer-console"},
                           {"args", {"--version"}},
                           {"env", {{"SLICER_NOTE", "x"}, {c.name, c.value}}}});
      EXPECT_EQ(r.error, c.error) << op << " " << c.name;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(marker));
  // A name that chooses nothing reaches the child.
  auto r = h.call("shell|execute", {{"program", "prusa-slicer-console"}, {"env", {{"SLICER_NOTE", "kept"}}}});
  ASSERT_TRUE(r.ok) << r.error;
  std::ifstream in(marker);
  std::string note;
  std::getline(in, note);
  EXPECT_EQ(note, "kept");
}

TEST(ShellFacility, StdinReachesTheChild) {
  FacilityHarness h;
  write_file(h.folders().resources / "binaries" / "orca-slicer-console", "#!/bin/sh\nread line\necho \"got $line\"\n",
             true);
  auto r = h.call("shell|spawn", {{"program", "orca-slicer-console"}});
  ASSERT_TRUE(r.ok) << r.error;
  // The newline matters: the script's read waits for a full line. The two events awaited next are
  // the echoed line and the termination, in that order, so index 0 is the echo.
  ASSERT_TRUE(h.call("shell|stdin_write", {{"pid", r.value["pid"]}, {"data", "hello\n"}}).ok);
  ASSERT_TRUE(h.app().wait_for_events(2, std::chrono::seconds(10)));
  EXPECT_EQ(h.app().events_named(r.value["event"])[0].payload["data"], "got hello");
}

TEST(ShellFacility, DetectedSlicerMaySpawnButNotExecute) {
  FacilityHarness h;
  auto slicer = h.root() / "opt" / "PrusaSlicer" / "prusa-slicer";
  write_file(slicer, "#!/bin/sh\nexit 0\n", true);
  EXPECT_FALSE(h.call("shell|spawn", {{"program", slicer.string()}}).ok);
  // The call takes no harness, yet it changes what h answers: the admitted paths are held outside
  // the harness, so a test that needs a path refused has to ask before admitting it, as above.
  host::admit_detected_slicers(
      nlohmann::ordered_json::array({{{"name", "PrusaSlicer"}, {"exe_path", slicer.string()}}}));
  EXPECT_TRUE(h.call("shell|spawn", {{"program", slicer.string()}, {"args", {"--version"}}}).ok);
  EXPECT_FALSE(h.call("shell|execute", {{"program", slicer.string()}}).ok);
}

TEST(ShellFacility, SlicersShownByDetectionMaySpawn) {
  FacilityHarness h;
  auto bin = h.root() / "usr-bin";
  write_file(bin / "prusa-slicer", "#!/bin/sh\nexit 0\n", true);
  // PATH is narrowed to one folder so that detection finds the script written here, and it has to
  // stay so until send returns. It is put back at once because the whole process, later tests
  // included, shares it.
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", bin.c_str(), 1);
  const auto reply = h.send(R"({"id":1,"cmd":"find_slicer_installations"})");
  ::setenv("PATH", old_path.c_str(), 1);
  ASSERT_TRUE(reply.contains("ok")) << reply.dump();
  ASSERT_FALSE(reply["ok"].empty()) << reply.dump();
  // The path comes from the reply and not from bin, so the test covers the very string a page
  // would be shown and would send back.
  const std::string found = reply["ok"][0]["exe_path"];
  EXPECT_TRUE(h.call("shell|spawn", {{"program", found}, {"args", {"--version"}}}).ok);
}

// A slicer, found or picked, runs with the slicing commands' arguments only;
// the sidecars keep theirs.
TEST(ShellFacility, ASlicerRunsOnlyWithTheSlicingCommandsArguments) {
  FacilityHarness h;
  auto slicer = h.root() / "opt" / "PrusaSlicer" / "prusa-slicer";
  write_file(slicer, "#!/bin/sh\nexit 0\n", true);
  host::admit_detected_slicers(
      nlohmann::ordered_json::array({{{"name", "PrusaSlicer"}, {"exe_path", slicer.string()}}}));
  using Args = std::vector<std::string>;
  struct Case {
    Args args;
    bool runs;
  };
  // Two shapes run: --version alone, or --export-gcode with optional --load pairs, an output path
  // and a model. In the refused rows an option stands where a value belongs:
  // "--post-process=/bin/sh" in place of a profile after --load, or "--post-process=touch" in
  // place of the model.
  const std::vector<Case> cases = {
      {{"--version"}, true},
      {{"--export-gcode", "-o", "/tmp/a.gcode", "/tmp/a.stl"}, true},
      {{"--export-gcode", "--load", "/p/print.ini", "--load", "/p/pla.ini", "--output", "/tmp/a.gcode", "/tmp/a.stl"},
       true},
      {{}, false},
      {{"--help"}, false},
      {{"--version", "--datadir", "/tmp"}, false},
      {{"--export-gcode", "-o", "/tmp/a.gcode"}, false},
      {{"--export-gcode", "--load", "--post-process=/bin/sh", "-o", "/tmp/a.gcode", "/tmp/a.stl"}, false},
      {{"--export-gcode", "-o", "/tmp/a.gcode", "/tmp/a.stl", "--post-process", "/bin/sh"}, false},
      {{"--export-gcode", "-o", "/tmp/a.gcode", "--post-process=touch"}, false},
  };
  for (const auto& c : cases) {
    auto r = h.call("shell|spawn", {{"program", slicer.string()}, {"args", c.args}});
    std::string shown;
    // Joins the arguments with single spaces, as the expected error does: three arguments give
    // "--version --datadir /tmp". With no arguments the message simply ends after "not: ".
    for (const auto& a : c.args) shown += (shown.empty() ? "" : " ") + a;
    EXPECT_EQ(r.ok, c.runs) << shown << ": " << r.error;
    if (!c.runs) EXPECT_EQ(r.error, "a slicer runs only with the slicing commands' arguments, not: " + shown);
  }
  // The sidecar accepts --help, which the table above refuses for a slicer, so the argument rule
  // depends on which kind of program was resolved.
  write_file(h.folders().resources / "binaries" / "prusa-slicer-console", "#!/bin/sh\nexit 0\n", true);
  EXPECT_TRUE(h.call("shell|spawn", {{"program", "prusa-slicer-console"}, {"args", {"--help"}}}).ok);
}

// Running: present in /proc and not a zombie waiting to be reaped.
bool running(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), {});
  // The line reads like "42 (sh) S 1 ...", where the name in brackets may itself hold spaces or a
  // bracket. Searching from the end finds the true closing one, and the state letter is two places
  // on: index 6 and then 8 here. A process that is gone leaves the text empty, which gives false.
  auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// Unlike running, this is also true for a zombie, whose /proc entry stays until its parent reaps
// it. Not present is thus the stronger claim: ended and reaped.
bool present(long pid) { return std::filesystem::exists("/proc/" + std::to_string(pid)); }

// Tests the condition before the clock, so it is checked at least once even with a limit of zero.
// The steady clock keeps a change of system time from stretching or cutting the wait.
bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!check()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// A sidecar that starts a helper of its own, names it, and waits forever.
void write_lingering_sidecar(FacilityHarness& h) {
  // $! is the pid of the background sleep, so the one line printed is "helper <pid>". The final
  // wait keeps the shell alive, leaving two processes that both have to be ended.
  write_file(h.folders().resources / "binaries" / "bambu-studio-console",
             "#!/bin/sh\nsleep 300 &\necho \"helper $!\"\nwait\n", true);
}

// Returns -1 when no line arrives in time, which callers can test with ASSERT_GT. Call it before
// the child is stopped, since it takes the first event to be the helper line; substr(7) skips
// "helper ", so "helper 4321" gives 4321.
long helper_pid(FacilityHarness& h, const std::string& event) {
  if (!h.app().wait_for_events(1, std::chrono::seconds(10))) return -1;
  auto lines = h.app().events_named(event);
  if (lines.empty()) return -1;
  return std::stol(lines[0].payload["data"].get<std::string>().substr(7));
}

TEST(ShellFacility, AChildStoppedByThePageIsEndedWithItsHelpersAndReaped) {
  FacilityHarness h;
  write_lingering_sidecar(h);
  auto r = h.call("shell|spawn", {{"program", "bambu-studio-console"}});
  ASSERT_TRUE(r.ok) << r.error;
  const long pid = r.value["pid"], helper = helper_pid(h, r.value["event"]);
  ASSERT_GT(helper, 0);
  ASSERT_TRUE(running(pid) && running(helper));

  auto stopped = h.call("resources|close", {{"rid", pid}});
  ASSERT_TRUE(stopped.ok) << stopped.error;
  EXPECT_FALSE(present(pid));  // reaped before the answer, no zombie left
  // The helper got SIGKILL with the group; on a busy machine it may take a moment to be scheduled and die.
  EXPECT_TRUE(eventually([&] { return !running(helper); }, std::chrono::seconds(5)));
  // The helper line was the first event and the termination is the second, hence back() below.
  ASSERT_TRUE(h.app().wait_for_events(2, std::chrono::seconds(10)));
  auto end = h.app().events_named(r.value["event"]).back().payload;
  EXPECT_EQ(end["type"], "terminated");
  EXPECT_EQ(end["signal"], SIGKILL);
  EXPECT_EQ(end["timedOut"], false);

  // Once the child is reaped its pid is no longer a known rid, so closing again is an error and
  // sends no signal to a process that may have been given the number since.
  EXPECT_EQ(h.call("resources|close", {{"rid", pid}}).error, "no running child with pid " + std::to_string(pid));
  EXPECT_EQ(h.call("resources|close", {{"rid", 1}}).error, "no running child with pid 1");  // never ours
  EXPECT_EQ(h.call("resources|close").error, "missing argument rid");
}

TEST(ShellFacility, AChildPastItsTimeOutIsEndedAndReaped) {
  FacilityHarness h;
  write_lingering_sidecar(h);
  auto r = h.call("shell|spawn", {{"program", "bambu-studio-console"}, {"timeoutMs", 500}});
  ASSERT_TRUE(r.ok) << r.error;
  const long pid = r.value["pid"], helper = helper_pid(h, r.value["event"]);
  ASSERT_TRUE(h.app().wait_for_events(2, std::chrono::seconds(20)));
  auto end = h.app().events_named(r.value["event"]).back().payload;
  EXPECT_EQ(end["type"], "terminated");
  EXPECT_EQ(end["timedOut"], true);
  EXPECT_EQ(end["signal"], SIGKILL);
  EXPECT_FALSE(present(pid));
  EXPECT_TRUE(eventually([&] { return !running(helper); }, std::chrono::seconds(5)));

  // For execute a time-out is still an ok reply, with timedOut and the signal set; only a bad
  // argument is an error. Zero is refused and does not mean "no limit".
  auto ex = h.call("shell|execute", {{"program", "bambu-studio-console"}, {"timeoutMs", 500}});
  ASSERT_TRUE(ex.ok) << ex.error;
  EXPECT_EQ(ex.value["timedOut"], true);
  EXPECT_EQ(ex.value["signal"], SIGKILL);
  EXPECT_EQ(h.call("shell|spawn", {{"program", "bambu-studio-console"}, {"timeoutMs", 0}}).error,
            "argument timeoutMs must be at least 1");
}

TEST(ShellFacility, ExecuteKeepsABoundedOutputAndEndsAChildThatPassesIt) {
  FacilityHarness h;
  const auto sidecar = h.folders().resources / "binaries" / "bambu-studio-console";
  // exec makes yes the child itself. Its 17-byte lines never stop and no time-out is given, so
  // only the bound of 16 * 1024 * 1024 = 16777216 bytes can end it, after somewhat under a million
  // lines.
  write_file(sidecar, "#!/bin/sh\nexec yes 0123456789abcdef\n", true);
  auto ex = h.call("shell|execute", {{"program", "bambu-studio-console"}});
  EXPECT_FALSE(ex.ok);
  EXPECT_EQ(ex.error, "the output of " + sidecar.string() + " passed the bound of 16777216 bytes; it was ended");
  // A child that says little is answered whole, as before.
  write_file(sidecar, "#!/bin/sh\necho one\necho two >&2\n", true);
  auto small = h.call("shell|execute", {{"program", "bambu-studio-console"}});
  ASSERT_TRUE(small.ok) << small.error;
  EXPECT_EQ(small.value["stdout"], "one\n");
  EXPECT_EQ(small.value["stderr"], "two\n");
}

TEST(ShellFacility, APageThatGoesEndsTheChildrenItStarted) {
  FacilityHarness h;
  write_lingering_sidecar(h);
  auto r = h.call("shell|spawn", {{"program", "bambu-studio-console"}});
  ASSERT_TRUE(r.ok) << r.error;
  const long pid = r.value["pid"], helper = helper_pid(h, r.value["event"]);
  ASSERT_GT(helper, 0);
  h.close_page("page-2");  // another page's going leaves it running
  EXPECT_TRUE(running(pid));
  h.close_page();
  ASSERT_TRUE(h.app().wait_for_events(2, std::chrono::seconds(10)));
  auto end = h.app().events_named(r.value["event"]).back().payload;
  EXPECT_EQ(end["type"], "terminated");
  EXPECT_EQ(end["signal"], SIGKILL);
  // Polled here, whereas after resources|close the pid is expected gone as soon as the reply is
  // in.
  EXPECT_TRUE(eventually([&] { return !present(pid); }, std::chrono::seconds(5)));
  EXPECT_TRUE(eventually([&] { return !running(helper); }, std::chrono::seconds(5)));
}

}  // namespace
}  // namespace quorvane::testing
