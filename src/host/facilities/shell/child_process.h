#pragma once
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::host {

// How a child ended: exit code, or the signal that ended it.
struct ChildExit {
  std::optional<int> code;
  std::optional<int> signal;
  bool timed_out = false;  // ended by the host when its time ran out
};

struct ChildOutput {
  // Called on the child's reader thread for each line (without its line
  // break) of standard output (`is_stderr` false) or standard error.
  std::function<void(bool is_stderr, std::string line)> on_line;
  std::function<void(ChildExit)> on_exit;
};

struct SpawnRequest {
  std::filesystem::path program;  // already admitted by the shell scope
  std::vector<std::string> args;  // passed as the argument vector, never through a shell
  std::optional<std::filesystem::path> cwd;
  std::map<std::string, std::string> env;  // added to the inherited environment
  // Past this the child and what it started are ended (and reaped).
  std::optional<std::chrono::milliseconds> timeout;
  std::string owner;  // the page that started it; empty for none
};

// The running children of the shell facility, by process id.
// Held by shared_ptr: each child's reader thread keeps the table alive.
class ChildTable : public std::enable_shared_from_this<ChildTable> {
 public:
  // Starts the child; throws FacilityError when it cannot be started.
  int spawn(const SpawnRequest& request, ChildOutput output);
  // Writes to a running child's standard input; throws FacilityError.
  void write_stdin(int pid, const std::string& bytes);
  // Ends a running child with everything it started (its process group) and
  // returns once it has been reaped; throws FacilityError for an unknown pid.
  void stop(int pid);
  // Ends every running child `owner` started (with its process group); does
  // not wait: each is reaped by its own reader.
  void end_owned_by(const std::string& owner);

 private:
  struct Running {
    int stdin_fd = -1;
    std::string owner;
  };
  void reap(int pid, int& status);

  std::mutex m_;
  std::condition_variable reaped_;
  // Children not yet reaped: their pid cannot be reused, so a signal sent
  // under the lock reaches the right process.
  std::map<int, Running> running_;
};

}  // namespace quorvane::host
