/*
 * Starts child processes with their three standard streams on pipes and follows them to their end.
 * spawn lists the child in running_ and starts a detached reader thread, which delivers output,
 * reaps the child and then calls on_exit. stop, end_owned_by and write_stdin work from other
 * threads through running_, guarded by m_. Stopping merely sends SIGKILL; the entry is removed by
 * the reader in reap, which wakes a waiting stop.
 */
#include "host/facilities/shell/child_process.h"

#include "host/facilities/support/facility_support.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

extern char** environ;

namespace quorvane::host {
namespace {

constexpr size_t kMaxLine = 1 << 20;  // longer lines are delivered in pieces

struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() {
    if (::pipe2(fd, O_CLOEXEC) != 0)
      throw FacilityError(std::string("failed to create a pipe: ") + std::strerror(errno));
  }
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) ::close(f);
  }
  // Hands the descriptor to the caller, who must close it; the -1 left behind keeps the destructor
  // from closing it a second time.
  int take(int i) {
    int f = fd[i];
    fd[i] = -1;
    return f;
  }
};

// An inherited variable whose name is also in `extra` is dropped first, so the child never sees
// both values under one name.
std::vector<std::string> environment_with(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string kv(*e);
    if (extra.count(kv.substr(0, kv.find('='))) == 0) out.push_back(kv);
  }
  for (const auto& [k, v] : extra) out.push_back(k + "=" + v);
  return out;
}

// Reads both pipes to their end. When `deadline` passes first, `expire` runs
// once (it ends the child) and the reading goes on until the pipes close.
void read_until_closed(int out_fd, int err_fd, const ChildOutput& output,
                       std::optional<std::chrono::steady_clock::time_point> deadline,
                       const std::function<void()>& expire) {
  std::string pending[2];
  int fds[2] = {out_fd, err_fd};
  // Delivers the complete lines and keeps the rest: "a\r\nb" gives "a" now, while "b" waits for
  // its line break or, with `all`, the end of the stream. An empty line is delivered as an empty
  // text.
  auto flush = [&](int i, bool all) {
    size_t pos;
    while ((pos = pending[i].find('\n')) != std::string::npos) {
      std::string line = pending[i].substr(0, pos);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      pending[i].erase(0, pos + 1);
      output.on_line(i == 1, to_valid_utf8(line));
    }
    if (pending[i].size() >= kMaxLine || (all && !pending[i].empty())) {
      output.on_line(i == 1, to_valid_utf8(pending[i]));
      pending[i].clear();
    }
  };
  while (fds[0] >= 0 || fds[1] >= 0) {
    pollfd p[2] = {{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}};
    int wait_ms = -1;
    if (deadline) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        expire();
        deadline.reset();
        continue;
      }
      // The cast above cut off part of a millisecond, so one is added to avoid waking just before
      // the deadline. With 150000 ms left the wait is 60000, and the loop then works out the
      // remainder anew.
      wait_ms = static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count() + 1, 60'000));
    }
    int ready = ::poll(p, 2, wait_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i] < 0 || p[i].revents == 0) continue;
      char buf[8192];
      ssize_t n = ::read(fds[i], buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // End of stream or a read error: the unfinished last line goes out before the descriptor is
      // closed. The -1 makes poll ignore this slot and lets the outer loop end once both are done.
      if (n <= 0) {
        flush(i, true);
        ::close(fds[i]);
        fds[i] = -1;
        continue;
      }
      pending[i].append(buf, static_cast<size_t>(n));
      flush(i, false);
    }
  }
}

}  // namespace

int ChildTable::spawn(const SpawnRequest& request, ChildOutput output) {
  Pipe in, out, err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in this order in the child: the pipe ends must be copied to 0, 1 and 2 before
  // everything from 3 up is closed. The copies do not inherit close-on-exec.
  posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
  // Nothing else of ours (sockets, the database) reaches the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (request.cwd) posix_spawn_file_actions_addchdir_np(&actions, request.cwd->c_str());

  std::vector<std::string> argv_s{request.program.string()};
  argv_s.insert(argv_s.end(), request.args.begin(), request.args.end());
  // These pointers lead into argv_s, which must not change or go away before posix_spawn returns;
  // envp depends on env_s in the same way.
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto env_s = environment_with(request.env);
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Its own process group, so stopping it also ends what it started.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, request.program.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number rather than setting errno. On this throw the Pipe
  // destructors close all six ends.
  if (rc != 0) throw FacilityError("failed to start " + request.program.string() + ": " + std::strerror(rc));

  ::close(in.take(0));
  ::close(out.take(1));
  ::close(err.take(1));
  {
    // Listed before the reader thread starts, so reap finds the entry even for a child that ends
    // at once. The table now owns the write end of stdin.
    std::lock_guard lk(m_);
    running_[pid] = Running{in.take(1), request.owner};
  }
  int out_fd = out.take(0), err_fd = err.take(0);
  std::optional<std::chrono::steady_clock::time_point> deadline;
  if (request.timeout) deadline = std::chrono::steady_clock::now() + *request.timeout;
  // on_exit comes last, after the output has been delivered and the pid has left the table.
  std::thread([self = shared_from_this(), pid, out_fd, err_fd, deadline, output = std::move(output)] {
    bool timed_out = false;
    read_until_closed(out_fd, err_fd, output, deadline, [&] {
      timed_out = true;
      ::kill(-pid, SIGKILL);
    });
    int status = 0;
    self->reap(pid, status);
    ChildExit exit;
    // timed_out can stand beside an ordinary code: if the child exited with 0 but a helper held
    // the pipes open past the deadline, the result is code 0 with timed_out true.
    if (WIFEXITED(status)) exit.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) exit.signal = WTERMSIG(status);
    exit.timed_out = timed_out;
    output.on_exit(exit);
  }).detach();
  return pid;
}

void ChildTable::reap(int pid, int& status) {
  // Wait for the end without reaping, so the pid stays ours until the table
  // no longer names it.
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {}
  {
    // Removing the entry and reaping happen under one lock, so whoever holds m_ and finds a pid
    // listed can still signal it. The child has already ended, so waitpid does not have to wait
    // for it.
    std::lock_guard lk(m_);
    if (auto it = running_.find(pid); it != running_.end()) {
      ::close(it->second.stdin_fd);
      running_.erase(it);
    }
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  }
  reaped_.notify_all();
}

void ChildTable::stop(int pid) {
  std::unique_lock lk(m_);
  if (running_.count(pid) == 0) throw FacilityError("no running child with pid " + std::to_string(pid));
  // The whole group: a slicer's own helpers end with it.
  ::kill(-pid, SIGKILL);
  ::kill(pid, SIGKILL);
  // Waiting releases m_, which reap needs to remove the entry. Since the reader does that, calling
  // stop from on_line would block the very thread it waits for.
  if (!reaped_.wait_for(lk, std::chrono::seconds(10), [&] { return running_.count(pid) == 0; })) {
    throw FacilityError("child " + std::to_string(pid) + " did not end");
  }
}

void ChildTable::end_owned_by(const std::string& owner) {
  // Children without an owner carry an empty text too and would all match.
  if (owner.empty()) return;
  std::lock_guard lk(m_);
  // Under the lock: a child still listed is not reaped, so its pid is still its own.
  for (const auto& [pid, child] : running_) {
    if (child.owner != owner) continue;
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
  }
}

// Holding m_ keeps reap from closing stdin_fd during the write. A write may take just part of the
// bytes, so the loop goes on from `done`; after an error, what was already written stays written.
void ChildTable::write_stdin(int pid, const std::string& bytes) {
  std::lock_guard lk(m_);
  auto it = running_.find(pid);
  if (it == running_.end()) throw FacilityError("no running child with pid " + std::to_string(pid));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(it->second.stdin_fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw FacilityError(std::string("failed to write to the child: ") + std::strerror(errno));
    done += static_cast<size_t>(n);
  }
}

}  // namespace quorvane::host
