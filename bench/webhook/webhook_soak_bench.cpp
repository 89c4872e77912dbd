// The webhook server in a child process under the hostile connection patterns
// (headers never finished, silent, idle keep-alive, slow senders) for a
// minute: connection attempts, refusals, answers and crashes. A child that
// dies is counted and started again on the same port while the clients go on.
#include "webhook/webhook_server.h"

#include "webhook/hostile_clients.h"
#include "webhook_client.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

extern char** environ;

namespace {

using namespace quorvane;
using namespace std::chrono_literals;

// Stands in for the application behind the server: it reports a listener for every event name and
// success for every emit, and drops the payload.
class QuietApp : public AppHandle {
 public:
  explicit QuietApp(Folders f) : folders_(std::move(f)) {}
  bool emit(const std::string&, const nlohmann::json&) override { return true; }
  bool has_listener(const std::string&) const override { return true; }
  const Folders& folders() const override { return folders_; }

 private:
  Folders folders_;
};

// The child: serves on 127.0.0.1:port until killed; its log goes nowhere.
int serve(std::uint16_t port, const std::filesystem::path& dir, int header_ms) {
  const int devnull = ::open("/dev/null", O_WRONLY);
  ::dup2(devnull, 1);
  Folders folders;
  folders.app_data = dir;
  webhook::WebhookServerOptions options;
  options.address = "127.0.0.1";
  options.port = port;
  // 0 leaves the options' own time-outs in place. With 500, headers get 500 ms, and body and write
  // get 1000 ms each.
  if (header_ms > 0) {
    options.header_timeout = std::chrono::milliseconds(header_ms);
    options.body_timeout = options.write_timeout = options.header_timeout * 2;
  }
  webhook::WebhookServer server(std::make_shared<QuietApp>(folders), options);
  std::string error;
  // A failed bind ends the child with exit code 1: at the first start the parent gives up, after a
  // restart the watcher counts one more crash.
  if (server.bind(error) != webhook::WebhookServer::BindResult::Bound) return 1;
  // Written only after the bind, so a reader never gets a port that was not bound. The temporary
  // stream closes at the end of the statement, which puts the number in the file before run()
  // takes over.
  std::ofstream(dir / "port") << server.port();  // the first child picks a free port; restarts reuse it
  server.run();
  return 0;
}

// Runs this same binary again through /proc/self/exe. The five entries before the null match the
// argc == 5 test in main and the order in which it reads them. Answers -1 when the spawn fails.
pid_t spawn_server(std::uint16_t port, const std::filesystem::path& dir, int header_ms) {
  const std::string port_text = std::to_string(port), ms_text = std::to_string(header_ms), dir_text = dir.string();
  char self[] = "/proc/self/exe";
  char serve_flag[] = "--serve";
  char* argv[] = {self,
                  serve_flag,
                  const_cast<char*>(port_text.c_str()),
                  const_cast<char*>(dir_text.c_str()),
                  const_cast<char*>(ms_text.c_str()),
                  nullptr};
  pid_t pid = -1;
  if (::posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0) return -1;
  return pid;
}

// The port the child listens on, once it does; 0 when it ended first.
std::uint16_t wait_until_listening(const std::filesystem::path& dir, pid_t pid) {
  // At most 500 rounds with 10 ms of sleep each, so roughly 5 s before giving up with 0. While the
  // file is missing or empty, port stays 0 and no connection is tried.
  for (int i = 0; i < 500; ++i) {
    int port = 0;
    std::ifstream(dir / "port") >> port;
    const int fd = port > 0 ? testing::connect_loopback(port) : -1;
    if (fd >= 0) {
      ::close(fd);
      return static_cast<std::uint16_t>(port);
    }
    // WNOHANG does not block: it reaps a child that has already ended, so a failed start is
    // noticed without using up the remaining rounds.
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return 0;
    std::this_thread::sleep_for(10ms);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--serve") {
    return serve(static_cast<std::uint16_t>(std::atoi(argv[2])), argv[3], std::atoi(argv[4]));
  }
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  const char* ms = std::getenv("BENCH_HEADER_TIMEOUT_MS");
  const int header_ms = ms ? std::atoi(ms) : 0;
  char tmpl[] = "/tmp/quorvane-webhook-soak-bench-XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(tmpl);
  std::atomic<pid_t> child{spawn_server(0, dir, header_ms)};
  const std::uint16_t port = child < 0 ? 0 : wait_until_listening(dir, child);
  if (port == 0) {
    std::fprintf(stderr, "the webhook server did not start\n");
    return 1;
  }
  std::string token;
  std::ifstream(dir / "webhook-token") >> token;

  std::atomic<bool> stopping{false};
  std::atomic<int> crashes{0};
  // From here on this thread alone waits for the child. A death while stopping is false counts as
  // a crash and gets a successor on the same port, so the clients' address stays valid.
  std::thread watcher([&] {
    for (;;) {
      int status = 0;
      if (::waitpid(child, &status, 0) != child || stopping) return;
      ++crashes;
      std::fprintf(stderr, "the server died (%s %d); starting it again\n", WIFSIGNALED(status) ? "signal" : "exit",
                   WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
      child = spawn_server(port, dir, header_ms);
      if (child < 0) return;
    }
  });

  // Without a positive BENCH_HEADER_TIMEOUT_MS the clients and the report work with 10 s, while
  // the child keeps its default.
  const auto cut = std::chrono::milliseconds(header_ms > 0 ? header_ms : 10'000);
  const auto f =
      testing::run_hostile_clients(port, token, testing::HostilePatterns{}, std::chrono::seconds(seconds), cut);
  std::this_thread::sleep_for(3s);  // the last connections end their lingering close
  const auto after = testing::http_exchange(port, testing::valid_webhook_post(token, false));
  // Set before the signal, or the watcher would count this intended end as a crash and start
  // another server. Joining it comes before the child's directory is removed.
  stopping = true;
  ::kill(child, SIGTERM);
  watcher.join();
  std::filesystem::remove_all(dir);

  std::printf("webhook under hostile connections for %d s on 127.0.0.1 (header time-out %lld ms)\n", seconds,
              static_cast<long long>(cut.count()));
  std::printf("  patterns        100 unfinished headers, 20 silent, 50 keep-alive then idle, 600 slow\n");
  std::printf("  attempts        %llu\n", static_cast<unsigned long long>(f.attempts));
  std::printf("  refused         %llu (connect failed or closed at once: over the connection bound)\n",
              static_cast<unsigned long long>(f.refused));
  std::printf("  cut by time-out %llu\n", static_cast<unsigned long long>(f.cut));
  std::printf("  200 answers     %llu (other answers %llu)\n", static_cast<unsigned long long>(f.answered),
              static_cast<unsigned long long>(f.other));
  std::printf("  crashes         %d\n", crashes.load());
  std::printf("  valid post then %d\n", after.status);
  // Refusals, cuts and other answers are only reported; success needs zero crashes and a 200 for
  // the last valid post.
  return crashes == 0 && after.status == 200 ? 0 : 1;
}
