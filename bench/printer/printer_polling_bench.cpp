// A fleet of Moonraker printers polled every 2 s against a loopback peer in a
// child process (its CPU is not counted): CPU seconds per 1,000 polls, the
// share of one core the fleet costs, and peak RSS.
// Usage: printer_polling_bench [seconds] [printers] [keep-alive|close]
// The peer keeps connections open as Moonraker does; "close" makes it end
// every connection after its answer, as some printer firmware does.
#include "bench_common.h"
#include "commands/printer/printer_commands.h"
#include "support/descriptor_limit.h"
#include "support/run_sync.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>

namespace {

const char* kAnswer =
    R"({"result":{"status":{"print_stats":{"state":"printing","filename":"part.gcode","print_duration":1800},)"
    R"("extruder":{"temperature":215.2},"heater_bed":{"temperature":60.1},"display_status":{"progress":0.25}}}})";

// The peer: one epoll loop, one answer per request.
[[noreturn]] void serve(int listener, bool keep_alive) {
  const std::string body = kAnswer;
  const std::string answer =
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
      (keep_alive ? "\r\n\r\n" : "\r\nConnection: close\r\n\r\n") + body;
  const int ep = ::epoll_create1(0);
  ::fcntl(listener, F_SETFL, O_NONBLOCK);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = listener;
  ::epoll_ctl(ep, EPOLL_CTL_ADD, listener, &ev);
  std::unordered_map<int, std::string> pending;  // what each connection has sent so far
  epoll_event events[256];
  for (;;) {
    const int n = ::epoll_wait(ep, events, 256, -1);
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (fd == listener) {
        for (int c; (c = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0;) {
          epoll_event cev{};
          cev.events = EPOLLIN;
          cev.data.fd = c;
          ::epoll_ctl(ep, EPOLL_CTL_ADD, c, &cev);
        }
        continue;
      }
      char buf[4096];
      const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
      if (got <= 0) {
        pending.erase(fd);
        ::close(fd);
        continue;
      }
      std::string& in = pending[fd];
      in.append(buf, static_cast<size_t>(got));
      for (auto end = in.find("\r\n\r\n"); end != std::string::npos; end = in.find("\r\n\r\n")) {
        in.erase(0, end + 4);
        ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
        if (!keep_alive) {
          pending.erase(fd);
          ::close(fd);
          break;
        }
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quorvane;
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  const int printers = argc > 2 ? std::atoi(argv[2]) : 1000;
  const bool keep_alive = !(argc > 3 && std::strcmp(argv[3], "close") == 0);
  testing::raise_descriptor_limit();
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::listen(listener, 4096);
  socklen_t len = sizeof a;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
  const std::string base = "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port));
  const pid_t peer = ::fork();
  if (peer == 0) serve(listener, keep_alive);
  ::close(listener);

  bench::CountingApp app;
  Runtime rt;
  SharedState state;
  CommandContext ctx{app, state, rt};
  const double cpu0 = bench::cpu_seconds();
  for (int i = 0; i < printers; ++i) {
    nlohmann::json args = {{"printerId", "printer-" + std::to_string(i)},
                           {"protocol", "moonraker"},
                           {"baseUrl", base},
                           {"intervalSecs", 2}};
    testing::run_sync(rt, printer::start_printer_polling(ctx, CommandArgs(args)));
  }
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  testing::run_sync(rt, printer::stop_all_printer_polling(ctx, CommandArgs(nlohmann::json::object())));
  const double cpu = bench::cpu_seconds() - cpu0;
  const long polls = app.reports.load();
  ::kill(peer, SIGKILL);
  ::waitpid(peer, nullptr, 0);

  std::printf("printer polling: %d printers, interval 2 s, %d s, peer %s\n", printers, seconds,
              keep_alive ? "keeps connections open" : "closes every connection");
  std::printf("  polls: %ld (%.1f per second)\n", polls, static_cast<double>(polls) / seconds);
  std::printf("  CPU: %.2f s total, %.3f s per 1,000 polls\n", cpu, polls > 0 ? cpu * 1000.0 / polls : 0.0);
  std::printf("  share of one core: %.1f %% (goal 10 %%: %.2f of the goal)\n", 100.0 * cpu / seconds,
              cpu / seconds / 0.10);
  std::printf("  peak RSS: %.1f MiB\n", static_cast<double>(bench::peak_rss_kib()) / 1024.0);
  // The goal is set for printers that keep their connection open; the closing
  // peer's figure shows what a new connection per poll adds.
  std::printf("figure | fleet poll, %d printers every 2 s, %s | %.3f CPU-s/1,000 polls | 1 core | %.1f %% | %s\n",
              printers, keep_alive ? "kept connections" : "peer closes each connection",
              polls > 0 ? cpu * 1000.0 / polls : 0.0, 100.0 * cpu / seconds, keep_alive ? "<= 10 %" : "none set");
  rt.stop();
  return 0;
}
