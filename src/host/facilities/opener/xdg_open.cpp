/*
 * Spawns xdg-open without a shell, waits for it and turns a failed start or bad exit into
 * FacilityError.
 */
#include "host/facilities/opener/xdg_open.h"

#include "host/facilities/support/facility_support.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <vector>

extern char** environ;

namespace quorvane::host {

void xdg_open(const std::string& target) {
  std::string program = "xdg-open";
  std::vector<char*> argv{program.data(), const_cast<char*>(target.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Keeps the host's open files and sockets out of the child; 0 to 2 stay.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = -1;
  int rc = posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number instead of setting errno.
  if (rc != 0) throw FacilityError(std::string("failed to start xdg-open: ") + std::strerror(rc));
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  // Death by signal also counts as failure.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) { throw FacilityError("xdg-open could not open " + target); }
}

}  // namespace quorvane::host
