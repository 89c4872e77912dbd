// Serves the portal on a loopback port and points wrk at GET /api/branding.
// Prints requests per second, the 99th-percentile latency and the error counts.
#include "commands/portal/portal_server.h"
#include "lib/runtime.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <regex>
#include <string>
#include <thread>

namespace asio = boost::asio;
using namespace quorvane;

namespace {

std::uint16_t free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// Room for the server's and wrk's sockets.
void raise_fd_limit() {
  rlimit r{};
  if (::getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
    r.rlim_cur = r.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &r);
  }
}

std::string run_command(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
  ::pclose(p);
  return out;
}

std::string find(const std::string& text, const std::string& pattern, const std::string& absent) {
  std::smatch m;
  if (std::regex_search(text, m, std::regex(pattern))) return m[1].str();
  return absent;
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::stoi(argv[1]) : 20;
  const int connections = argc > 2 ? std::stoi(argv[2]) : 200;
  raise_fd_limit();

  Runtime runtime;
  SharedState state;
  auto set_branding = [&]() -> asio::awaitable<void> {
    auto b = co_await state.portal_branding->lock();
    *b = PortalBrandingData{"Quorvane Print Farm", std::string("https://farm.example/logo.png"), std::string("#2563eb"),
                            std::string("#f59e0b"), std::string("body{margin:0}")};
  };
  asio::co_spawn(runtime.executor(), set_branding(), asio::use_future).get();
  portal::PortalServices services{state.portal_sessions, state.portal_branding};
  portal::PortalServerOptions options;
  options.bind_address = "127.0.0.1";
  const std::uint16_t port = free_port();
  asio::co_spawn(runtime.executor(),
                 portal::start_portal_server(*state.customer_portal, runtime.executor(), std::move(services), port,
                                             std::move(options)),
                 asio::use_future)
      .get();

  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/api/branding";
  const std::string command =
      "wrk -t4 -c" + std::to_string(connections) + " -d" + std::to_string(seconds) + "s --latency " + url + " 2>&1";
  std::cout << "portal branding route: " << command << "\n";
  const std::string out = run_command(command);
  std::cout << out;
  if (out.find("Requests/sec") == std::string::npos) {
    std::cout << "wrk did not run (is the Debian package \"wrk\" installed?)\n";
    return 1;
  }
  std::cout << "\nsummary: " << connections << " connections, " << seconds << " s, "
            << std::thread::hardware_concurrency() << " runtime workers\n"
            << "  requests/s:  " << find(out, R"(Requests/sec:\s+([0-9.]+))", "?") << "\n"
            << "  p99 latency: " << find(out, R"(\n\s+99%\s+([0-9.]+\w+))", "?") << "\n"
            << "  requests:    " << find(out, R"((\d+) requests in)", "?") << "\n"
            << "  socket errors (connect/read/write/timeout): "
            << find(out, R"(Socket errors: (connect \d+, read \d+, write \d+, timeout \d+))", "none") << "\n"
            << "  non-2xx replies: " << find(out, R"(Non-2xx or 3xx responses: (\d+))", "0") << "\n";
  return 0;
}
