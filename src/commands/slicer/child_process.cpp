/*
 * Starts programs with posix_spawn and turns a child's output and exit into one queue of events.
 * spawn launches the process and then three coroutines on the strand: one reader per pipe and one
 * that waits for the exit. They push into queue_, and part_done counts them down so that the end
 * event follows the last line. next drains the queue, sleeping on wake_ while it is empty. Flags
 * and queue have no lock and rely on the single strand.
 */
#include "commands/slicer/child_process.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace quorvane::slicer {

namespace asio = boost::asio;
using namespace std::chrono_literals;

namespace {

// Owns the spawn attributes and file actions. Copying is deleted because two owners would destroy
// the same structures twice.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attr_);
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attr_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // The child starts with no blocked signals and default dispositions, whatever
  // the runtime's threads have set, and inherits no descriptor above 2.
  void common(short extra_flags) {
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    // A signal that is ignored here would stay ignored across exec, so the usual ones are put back
    // to their defaults by name.
    for (int s : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM})
      sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setsigdefault(&attr_, &defaults);
    posix_spawnattr_setflags(&attr_, static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | extra_flags));
  }

  pid_t run(const std::string& program, const std::vector<std::string>& args) {
    // Last, so that the pipes are already in place as 1 and 2.
    posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
    std::vector<char*> argv;
    // argv only borrows the strings' buffers; program and args stay alive until posix_spawn
    // returns, and the list must end with a null pointer.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions_, &attr_, argv.data(), environ);
    // posix_spawn returns its error number instead of setting errno, so rc is what gets
    // translated.
    if (rc != 0) throw SpawnError(std::strerror(rc));
    return pid;
  }

  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attr_;
};

// Owns both ends of a pipe, with -1 marking an end that was closed or handed on. An exception
// during spawn therefore closes whatever is still held.
struct Pipe {
  int read = -1, write = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw SpawnError(std::strerror(errno));
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    if (read >= 0) close(read);
    if (write >= 0) close(write);
  }
  int release_read() { return std::exchange(read, -1); }
  void close_write() {
    close(write);
    write = -1;
  }
};

// An exit with code 3 gives 3; a death by signal has no exit code and gives -1.
int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

ChildProcess::ChildProcess(asio::any_io_executor strand, pid_t pid, int out_fd, int err_fd)
    : strand_(strand), pid_(pid), out_(strand, out_fd), err_(strand, err_fd), wake_(strand) {}

// The running coroutines hold references to the object, so an unreaped child reaches this point
// when they were dropped before finishing. SIGKILL goes first so that the blocking waitpid has an
// end to wait for.
ChildProcess::~ChildProcess() {
  if (!reaped_) {
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::shared_ptr<ChildProcess> ChildProcess::spawn(asio::any_io_executor strand, const std::string& program,
                                                  const std::vector<std::string>& args) {
  Pipe out, err;
  SpawnSetup setup;
  setup.common(POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child the leader of a new group whose id equals its pid, which is what lets
  // kill(-pid_) reach its descendants in that group.
  posix_spawnattr_setpgroup(&setup.attr_, 0);
  posix_spawn_file_actions_addopen(&setup.actions_, 0, "/dev/null", O_RDONLY, 0);
  // dup2 leaves the copies 1 and 2 without the close-on-exec flag, so they survive the exec while
  // the original pipe ends do not.
  posix_spawn_file_actions_adddup2(&setup.actions_, out.write, 1);
  posix_spawn_file_actions_adddup2(&setup.actions_, err.write, 2);
  const pid_t pid = setup.run(program, args);
  // The parent must drop its write ends, or the readers would never see end of file and Terminated
  // would never be queued.
  out.close_write();
  err.close_write();

  auto child = std::make_shared<ChildProcess>(strand, pid, out.release_read(), err.release_read());
  asio::co_spawn(
      strand, [c = child]() { return c->read_lines(c->out_, ChildEvent::Kind::Stdout); }, asio::detached);
  asio::co_spawn(
      strand, [c = child]() { return c->read_lines(c->err_, ChildEvent::Kind::Stderr); }, asio::detached);
  asio::co_spawn(
      strand, [c = child]() { return c->await_exit(); }, asio::detached);
  return child;
}

void ChildProcess::push(ChildEvent ev) {
  if (abandoned_) return;
  queue_.push_back(std::move(ev));
  // Cancelling the timer is the wake-up signal: it resumes next before its wait has run out.
  if (waiting_) wake_.cancel();
}

void ChildProcess::part_done() {
  // Terminated comes after the last output line, once both pipes ended and the exit was reaped.
  if (--pending_parts_ == 0) {
    push({ChildEvent::Kind::Terminated, {}, exit_code_});
    finished_ = true;
  }
}

asio::awaitable<void> ChildProcess::read_lines(asio::posix::stream_descriptor& pipe, ChildEvent::Kind kind) {
  auto self = shared_from_this();
  std::array<char, 16384> buf;
  std::string line;
  // Kept across reads, since "\r\n" may be split between two buffers. "a\r\nb\n" gives "a" and
  // "b", with no empty line between them.
  bool after_cr = false;
  while (true) {
    auto [ec, n] = co_await pipe.async_read_some(asio::buffer(buf), asio::as_tuple(asio::use_awaitable));
    for (size_t i = 0; i < n; ++i) {
      const char c = buf[i];
      // "\n", "\r" and "\r\n" each end a line: progress is often redrawn with "\r".
      if (c == '\n' && after_cr) {
        after_cr = false;
        continue;
      }
      after_cr = c == '\r';
      if (c == '\n' || c == '\r') {
        push({kind, std::move(line)});
        line.clear();
      } else {
        line += c;
      }
    }
    // Checked after the loop over the bytes, so data delivered along with an error still counts.
    // End of file also arrives here as an error.
    if (ec) break;
  }
  // Output that ends without a line end still yields its last line.
  if (!line.empty()) push({kind, std::move(line)});
  boost::system::error_code ignored;
  pipe.close(ignored);
  part_done();
}

asio::awaitable<void> ChildProcess::await_exit() {
  auto self = shared_from_this();
  int status = 0;
  // A pidfd becomes readable when the process ends (Linux 5.3 and later).
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd >= 0) {
    asio::posix::stream_descriptor exit_fd(strand_, pidfd);
    while (true) {
      co_await exit_fd.async_wait(asio::posix::descriptor_base::wait_read, asio::as_tuple(asio::use_awaitable));
      // WNOHANG keeps the strand from blocking; a result of 0 means the child still runs and the
      // loop waits again.
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) break;
      if (r < 0) {
        status = -1;
        break;
      }
    }
  } else {
    // Kernels without pidfd: look for the exit a few times a second.
    asio::steady_timer poll(strand_);
    while (true) {
      const pid_t r = ::waitpid(pid_, &status, WNOHANG);
      if (r == pid_) break;
      if (r < 0) {
        status = -1;
        break;
      }
      poll.expires_after(20ms);
      co_await poll.async_wait(asio::as_tuple(asio::use_awaitable));
    }
  }
  // Once reaped, the pid may be given to another process, so this flag stops later kills. It is
  // set even if waitpid failed, with -1 as the exit code.
  reaped_ = true;
  exit_code_ = status == -1 ? -1 : exit_code_of(status);
  part_done();
}

asio::awaitable<std::optional<ChildEvent>> ChildProcess::next(std::chrono::steady_clock::duration wait) {
  auto self = shared_from_this();
  if (queue_.empty() && !finished_ && !abandoned_) {
    waiting_ = true;
    wake_.expires_after(wait);
    // Expiry and cancellation both resume here and the error code is ignored; the queue's state
    // tells them apart.
    co_await wake_.async_wait(asio::as_tuple(asio::use_awaitable));
    waiting_ = false;
  }
  if (queue_.empty()) {
    // Closed is answered only when the queue is empty, so lines and Terminated still queued after
    // the end are delivered first.
    if (finished_ || abandoned_) co_return ChildEvent{ChildEvent::Kind::Closed};
    co_return std::nullopt;
  }
  ChildEvent ev = std::move(queue_.front());
  queue_.pop_front();
  co_return ev;
}

void ChildProcess::abandon() {
  // The coroutines keep running after this: the readers drain the pipes with push discarding the
  // lines, and await_exit collects the killed child.
  if (!reaped_) ::kill(-pid_, SIGKILL);
  abandoned_ = true;
  queue_.clear();
}

pid_t spawn_detached(const std::string& program) {
  SpawnSetup setup;
  // A new session detaches the program from this process's terminal and group. No file actions
  // touch 0 to 2, so these are inherited.
  setup.common(POSIX_SPAWN_SETSID);
  const pid_t pid = setup.run(program, {});
  // The program belongs to the user; a small waiter only collects its exit status.
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return pid;
}

}  // namespace quorvane::slicer
