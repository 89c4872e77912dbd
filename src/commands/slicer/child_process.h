#pragma once
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvane::slicer {

// The operating system's reason a program could not be started.
class SpawnError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ChildEvent {
  enum class Kind { Stdout, Stderr, Terminated, Closed };
  Kind kind;
  std::string line;    // Stdout/Stderr: the line's bytes without its line end
  int exit_code = -1;  // Terminated: the exit code; -1 when the child ended by a signal
};

// A child program whose standard output and error are read line by line as a
// stream of events. Started without a shell, with standard input from
// /dev/null, in a process group of its own so that a kill also reaches what it
// started. All members must be used on the one strand given to `spawn`.
class ChildProcess : public std::enable_shared_from_this<ChildProcess> {
 public:
  // Throws SpawnError with the system's text when the program cannot start.
  static std::shared_ptr<ChildProcess> spawn(boost::asio::any_io_executor strand, const std::string& program,
                                             const std::vector<std::string>& args);
  ~ChildProcess();

  // The next event, or nullopt when none came within `wait`. After the
  // Terminated event every call answers Closed.
  boost::asio::awaitable<std::optional<ChildEvent>> next(std::chrono::steady_clock::duration wait);

  // Stops listening: kills the process group (unless the child was already
  // reaped) and drops further output. The exit is still reaped.
  void abandon();

  pid_t pid() const { return pid_; }
  bool reaped() const { return reaped_; }

  ChildProcess(boost::asio::any_io_executor strand, pid_t pid, int out_fd, int err_fd);

 private:
  boost::asio::awaitable<void> read_lines(boost::asio::posix::stream_descriptor& pipe, ChildEvent::Kind kind);
  boost::asio::awaitable<void> await_exit();
  void push(ChildEvent ev);
  void part_done();

  boost::asio::any_io_executor strand_;
  pid_t pid_;
  boost::asio::posix::stream_descriptor out_;
  boost::asio::posix::stream_descriptor err_;
  boost::asio::steady_timer wake_;
  std::deque<ChildEvent> queue_;
  bool waiting_ = false;
  bool abandoned_ = false;
  bool reaped_ = false;
  bool finished_ = false;  // Terminated queued
  int pending_parts_ = 3;  // two pipes and the exit
  int exit_code_ = -1;
};

// Starts `program` without arguments in a session of its own, with this
// process's standard streams; the exit is reaped in the background so that no
// zombie remains. Answers the process id; throws SpawnError.
pid_t spawn_detached(const std::string& program);

}  // namespace quorvane::slicer
