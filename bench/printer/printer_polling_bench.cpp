// 500 Moonraker printers polled every 2 s against a loopback peer in a child
// process (its CPU is not counted): CPU seconds per 1,000 polls and peak RSS.
#include "bench_common.h"
#include "commands/printer/printer_commands.h"
#include "support/run_sync.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPrinters = 500;

const char* kAnswer =
    R"({"result":{"status":{"print_stats":{"state":"printing","filename":"part.gcode","print_duration":1800},)"
    R"("extruder":{"temperature":215.2},"heater_bed":{"temperature":60.1},"display_status":{"progress":0.25}}}})";

// The peer: a few threads accepting on one socket, one answer per connection.
[[noreturn]] void serve(int listener) {
  const std::string body = kAnswer;
  const std::string answer =
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\nConnection: close\r\n\r\n" + body;
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i) {
    workers.emplace_back([&] {
      for (;;) {
        int c = ::accept(listener, nullptr, nullptr);
        if (c < 0) continue;
        std::string in;
        char buf[2048];
        while (in.find("\r\n\r\n") == std::string::npos) {
          ssize_t n = ::recv(c, buf, sizeof buf, 0);
          if (n <= 0) break;
          in.append(buf, static_cast<size_t>(n));
        }
        ::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(c);
      }
    });
  }
  for (auto& w : workers) w.join();
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quorvane;
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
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
  if (peer == 0) serve(listener);
  ::close(listener);

  bench::CountingApp app;
  SharedState state;
  Runtime rt;
  CommandContext ctx{app, state, rt};
  const double cpu0 = bench::cpu_seconds();
  for (int i = 0; i < kPrinters; ++i) {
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

  std::printf("printer polling: %d printers, interval 2 s, %d s\n", kPrinters, seconds);
  std::printf("  polls: %ld (%.1f per second)\n", polls, static_cast<double>(polls) / seconds);
  std::printf("  CPU: %.2f s total, %.3f s per 1,000 polls\n", cpu, polls > 0 ? cpu * 1000.0 / polls : 0.0);
  std::printf("  peak RSS: %.1f MiB\n", static_cast<double>(bench::peak_rss_kib()) / 1024.0);
  rt.stop();
  return 0;
}
