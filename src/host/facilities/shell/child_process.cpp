#include "host/facilities/shell/child_process.h"

#include "host/facilities/support/facility_support.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace quorvane::host {
namespace {

constexpr size_t kMaxLine = 1 << 20;  // longer lines are delivered in pieces

struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() {
    if (::pipe2(fd, O_CLOEXEC) != 0) throw FacilityError(std::string("failed to create a pipe: ") + std::strerror(errno));
  }
  ~Pipe() {
    for (int f : fd) if (f >= 0) ::close(f);
  }
  int take(int i) { int f = fd[i]; fd[i] = -1; return f; }
};

std::vector<std::string> environment_with(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string kv(*e);
    if (extra.count(kv.substr(0, kv.find('='))) == 0) out.push_back(kv);
  }
  for (const auto& [k, v] : extra) out.push_back(k + "=" + v);
  return out;
}

void read_until_closed(int out_fd, int err_fd, const ChildOutput& output) {
  std::string pending[2];
  int fds[2] = {out_fd, err_fd};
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
    if (::poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i] < 0 || p[i].revents == 0) continue;
      char buf[8192];
      ssize_t n = ::read(fds[i], buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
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
  posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
  // Nothing else of ours (sockets, the database) reaches the child.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (request.cwd) posix_spawn_file_actions_addchdir_np(&actions, request.cwd->c_str());

  std::vector<std::string> argv_s{request.program.string()};
  argv_s.insert(argv_s.end(), request.args.begin(), request.args.end());
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  auto env_s = environment_with(request.env);
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = -1;
  int rc = posix_spawn(&pid, request.program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw FacilityError("failed to start " + request.program.string() + ": " + std::strerror(rc));

  ::close(in.take(0));
  ::close(out.take(1));
  ::close(err.take(1));
  auto stdin_fd = std::make_shared<int>(in.take(1));
  {
    std::lock_guard lk(m_);
    stdin_[pid] = stdin_fd;
  }
  int out_fd = out.take(0), err_fd = err.take(0);
  std::thread([self = shared_from_this(), pid, out_fd, err_fd, output = std::move(output)] {
    read_until_closed(out_fd, err_fd, output);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    {
      std::lock_guard lk(self->m_);
      if (auto it = self->stdin_.find(pid); it != self->stdin_.end()) {
        ::close(*it->second);
        self->stdin_.erase(it);
      }
    }
    ChildExit exit;
    if (WIFEXITED(status)) exit.code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) exit.signal = WTERMSIG(status);
    output.on_exit(exit);
  }).detach();
  return pid;
}

void ChildTable::write_stdin(int pid, const std::string& bytes) {
  std::lock_guard lk(m_);
  auto it = stdin_.find(pid);
  if (it == stdin_.end()) throw FacilityError("no running child with pid " + std::to_string(pid));
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(*it->second, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw FacilityError(std::string("failed to write to the child: ") + std::strerror(errno));
    done += static_cast<size_t>(n);
  }
}

}  // namespace quorvane::host
