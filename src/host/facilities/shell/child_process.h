#pragma once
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
};

// The running children of the shell facility, by process id.
// Held by shared_ptr: each child's reader thread keeps the table alive.
class ChildTable : public std::enable_shared_from_this<ChildTable> {
 public:
  // Starts the child; throws FacilityError when it cannot be started.
  int spawn(const SpawnRequest& request, ChildOutput output);
  // Writes to a running child's standard input; throws FacilityError.
  void write_stdin(int pid, const std::string& bytes);

 private:
  std::mutex m_;
  std::map<int, std::shared_ptr<int>> stdin_;  // pid -> write end of its stdin pipe
};

}  // namespace quorvane::host
