// Serves the portal on a loopback port and points wrk at GET /api/branding,
// in turns with a bare blocking server that writes the same reply (the
// anchor). Prints each wrk report, the rates, p99 latencies, the server's CPU
// time per request, the error counts and one figure line.
#include "bare_server.h"
#include "wrk_run.h"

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
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace asio = boost::asio;
using namespace quorvane;
using quorvane::bench::WrkResult;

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

// The portal's reply to one branding request, byte for byte.
std::string fetch_branding(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string reply;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    const std::string request = "GET /api/branding HTTP/1.1\r\nHost: bench\r\n\r\n";
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return reply;
}

double cpu_seconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Measured {
  WrkResult wrk;
  double cpu_us_per_request = 0;
};

Measured measure(std::uint16_t port, int seconds, int connections) {
  const double before = cpu_seconds();
  Measured m;
  m.wrk = bench::run_wrk("http://127.0.0.1:" + std::to_string(port) + "/api/branding", seconds, connections, 4);
  if (m.wrk.requests > 0) m.cpu_us_per_request = (cpu_seconds() - before) * 1e6 / static_cast<double>(m.wrk.requests);
  return m;
}

// Errors that are faults: the server closes after every reply, so wrk also
// counts one read error per request on the keep-alive it expected.
long faults(const WrkResult& r) { return r.connect_errors + r.write_errors + r.timeouts + r.non_2xx; }

std::string fixed(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

void print_summary(const char* name, const Measured& m) {
  const WrkResult& r = m.wrk;
  std::cout << "  " << name << ": " << fixed(r.requests_per_second, 0) << " req/s, p99 " << r.p99 << ", "
            << fixed(m.cpu_us_per_request, 1) << " CPU-us/request, " << r.requests << " requests, errors: connect "
            << r.connect_errors << ", write " << r.write_errors << ", timeout " << r.timeouts << ", non-2xx "
            << r.non_2xx << " (read " << r.read_errors << ": the close after each reply)\n";
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::stoi(argv[1]) : 10;
  const int connections = argc > 2 ? std::stoi(argv[2]) : 200;
  const int rounds = argc > 3 ? std::max(1, std::stoi(argv[3])) : 3;
  // A longer style sheet shows the cost of the reply's size.
  const std::string css = argc > 4 ? std::string(std::stoul(argv[4]), 'a') : std::string("body{margin:0}");
  raise_fd_limit();

  Runtime runtime;
  SharedState state;
  auto set_branding = [&]() -> asio::awaitable<void> {
    auto b = co_await state.portal_branding->lock();
    *b = PortalBrandingData{"Quorvane Print Farm", std::string("https://farm.example/logo.png"), std::string("#2563eb"),
                            std::string("#f59e0b"), css};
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
  const unsigned workers = std::thread::hardware_concurrency();
  bench::BareServer bare(fetch_branding(port), workers);

  // Turns, so both face the same neighbours on a shared machine; the best of
  // each is the one least disturbed.
  Measured best_portal, best_bare;
  for (int round = 1; round <= rounds; ++round) {
    std::cout << "round " << round << " of " << rounds << "\n";
    const Measured p = measure(port, seconds, connections);
    std::cout << "portal branding route:\n" << p.wrk.report;
    if (!p.wrk.ran) {
      std::cout << "wrk did not run (is the Debian package \"wrk\" installed?)\n";
      return 1;
    }
    const Measured b = measure(bare.port(), seconds, connections);
    std::cout << "bare blocking server, same reply:\n" << b.wrk.report;
    print_summary("portal", p);
    print_summary("bare  ", b);
    if (p.wrk.requests_per_second > best_portal.wrk.requests_per_second) best_portal = p;
    if (b.wrk.requests_per_second > best_bare.wrk.requests_per_second) best_bare = b;
  }

  std::cout << "\nsummary: " << connections << " connections, " << seconds << " s per run, best of " << rounds
            << " turns, " << workers << " runtime workers and as many bare-server threads\n";
  print_summary("portal", best_portal);
  print_summary("bare  ", best_bare);
  const double share = 100.0 * best_portal.wrk.requests_per_second / best_bare.wrk.requests_per_second;
  std::cout << "figure | portal GET /api/branding, wrk " << connections << " connections (best of " << rounds << ") | "
            << fixed(best_portal.wrk.requests_per_second, 0) << " req/s, p99 " << best_portal.wrk.p99 << ", "
            << faults(best_portal.wrk) << " errors | bare blocking server "
            << fixed(best_bare.wrk.requests_per_second, 0) << " req/s | " << fixed(share, 1)
            << " % | >= 10,000 req/s, 0 errors\n";
  return 0;
}
