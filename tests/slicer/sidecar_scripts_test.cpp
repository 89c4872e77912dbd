// The shipped sidecar launchers: they run the installed slicer of their
// family with the arguments unchanged, and say clearly when there is none.
#include "slicer_fixture.h"

#include <gmock/gmock.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quorvane::slicer {
namespace {

using slicer_testing::read_file;
using slicer_testing::TempDir;
using slicer_testing::write_file;
namespace fs = std::filesystem;

// exit_code stays -1 when the program could not be started and is also -1 when a signal ended it,
// so a real exit status (0 to 255) is never confused with either.
struct RunResult {
  int exit_code = -1;
  std::string out, err;
};

// Runs a program with `env` as its whole environment; output goes through files.
RunResult run(const fs::path& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
              const fs::path& scratch) {
  // Files instead of pipes let the parent simply wait: a child that prints a lot cannot block on a
  // full pipe that nobody reads.
  const fs::path out = scratch / "stdout", err = scratch / "stderr";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // posix_spawn wants arrays of mutable char pointers ended by a null pointer. The entries only
  // borrow the text of `program`, `args` and `env`, which must stay alive and unchanged until the
  // call returns.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = 0;
  RunResult r;
  // posix_spawn returns an error number and does not set errno. On failure there is no child, so
  // waiting is skipped.
  if (posix_spawn(&pid, program.c_str(), &fa, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&fa);
  r.out = read_file(out);
  r.err = read_file(err);
  return r;
}

class SidecarScripts : public ::testing::Test {
 protected:
  TempDir tmp;
  fs::path sidecars = fs::path(QUORVANE_SIDECARS);
  // Builds the complete environment of the launcher: HOME, PATH and at most one more NAME=value
  // entry. Nothing from the test's own environment leaks in, so a slicer variable set on the
  // developer's machine has no effect.
  std::vector<std::string> env(const std::string& path, const std::string& extra = "") const {
    std::vector<std::string> e{"HOME=" + tmp.path().string(), "PATH=" + path};
    if (!extra.empty()) e.push_back(extra);
    return e;
  }
};

TEST_F(SidecarScripts, RunTheFamilysSlicerWithTheArgumentsUnchanged) {
  const fs::path fake_bin = tmp.path() / "bin";
  // Each argument is printed in its own brackets, so "my profile.json" split at the space would
  // show as two lines. Exit code 7 is unlikely to come from anywhere else, which shows that the
  // slicer's own status is passed on.
  write_file(fake_bin / "orca-slicer", "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done\nexit 7\n", true);
  RunResult r = run(sidecars / "orca-slicer-console", {"--load", "my profile.json", "--output", "a b.gcode"},
                    env(fake_bin.string() + ":/usr/bin:/bin"), tmp.path());
  EXPECT_EQ(r.exit_code, 7);
  EXPECT_EQ(r.out, "[--load]\n[my profile.json]\n[--output]\n[a b.gcode]\n");
}

TEST_F(SidecarScripts, AnExplicitProgramWins) {
  const fs::path chosen = tmp.path() / "custom/bambu";
  write_file(chosen, "#!/bin/sh\necho chosen \"$1\"\n", true);
  // The variable alone leads to the program here: custom/bambu is not in a PATH folder, nor does
  // its name match the slicer's.
  RunResult r = run(sidecars / "bambu-studio-console", {"--version"},
                    env("/usr/bin:/bin", "QUORVANE_BAMBU_STUDIO=" + chosen.string()), tmp.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "chosen --version\n");
}

TEST_F(SidecarScripts, NoInstalledSlicerFailsWithAClearTextAndNeverRunsItself) {
  // The failure expected below holds only where OrcaSlicer is not installed, so a copy in one of
  // these places skips the test.
  for (const char* p :
       {"/usr/bin/orca-slicer", "/usr/local/bin/orca-slicer", "/usr/bin/OrcaSlicer", "/opt/OrcaSlicer"}) {
    if (fs::exists(p)) GTEST_SKIP() << "OrcaSlicer is installed here (" << p << ")";
  }
  // PATH holds the sidecars' own folder, where a program named like the slicer's console lies.
  RunResult r =
      run(sidecars / "orca-slicer-console", {"--version"}, env(sidecars.string() + ":/usr/bin:/bin"), tmp.path());
  // 127 is the shell's usual status for a command that was not found. The message must also name
  // the variable with which a user can point to a program.
  EXPECT_EQ(r.exit_code, 127);
  EXPECT_THAT(r.err, ::testing::HasSubstr("orca-slicer-console: OrcaSlicer is not installed"));
  EXPECT_THAT(r.err, ::testing::HasSubstr("QUORVANE_ORCA_SLICER"));
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace quorvane::slicer
