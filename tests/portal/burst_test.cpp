// A burst of connections opened at once, more than the server serves at a
// time: every one of them gets its answer, the late ones from the listen
// backlog.
#include "portal/portal_fixture.h"

#include "lib/listen_backlog.h"
#include "support/descriptor_limit.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace quorvane::testing {
namespace {

using namespace std::chrono_literals;

struct BurstClient {
  int fd = -1;
  bool sent = false;
  bool done = false;
  std::string reply;
  unsigned retransmits = 0;  // segments the client had to send again (a dropped SYN or ACK)
};

// Room for the clients and the server's side of each connection; a system
// whose listen queue is shorter than the burst cannot take it.
void prepare_for_burst(int count) {
  if (system_listen_backlog() < count) GTEST_SKIP() << "net.core.somaxconn is below " << count;
  raise_descriptor_limit();
}

int connect_nonblocking(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Opens `count` connections before any is answered, sends one request on
// each as soon as it is connected and reads every reply to its end. A
// connection that fails ends with what it got (possibly nothing).
std::vector<BurstClient> burst(std::uint16_t port, int count, std::string_view request) {
  std::vector<BurstClient> clients(static_cast<std::size_t>(count));
  for (auto& c : clients) {
    c.fd = connect_nonblocking(port);
    c.done = c.fd < 0;
  }
  // Only a guard against a hung server: the clients normally finish in seconds.
  const auto give_up = std::chrono::steady_clock::now() + 120s;
  std::vector<pollfd> fds;
  std::vector<BurstClient*> owners;
  while (std::chrono::steady_clock::now() < give_up) {
    fds.clear();
    owners.clear();
    for (auto& c : clients) {
      if (c.done) continue;
      fds.push_back(pollfd{c.fd, static_cast<short>(c.sent ? POLLIN : POLLOUT), 0});
      owners.push_back(&c);
    }
    if (fds.empty()) break;
    if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      BurstClient& c = *owners[i];
      if (fds[i].revents == 0) continue;
      if (!c.sent) {
        const ssize_t n = ::send(c.fd, request.data(), request.size(), MSG_NOSIGNAL);
        c.sent = n == static_cast<ssize_t>(request.size());
        c.done = !c.sent;
        continue;
      }
      char buf[4096];
      const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
      if (n > 0) c.reply.append(buf, static_cast<std::size_t>(n));
      else if (n == 0 || (errno != EAGAIN && errno != EINTR)) c.done = true;
    }
  }
  for (auto& c : clients) {
    if (c.fd < 0) continue;
    tcp_info info{};
    socklen_t len = sizeof info;
    if (::getsockopt(c.fd, IPPROTO_TCP, TCP_INFO, &info, &len) == 0) c.retransmits = info.tcpi_total_retrans;
    ::close(c.fd);
  }
  return clients;
}

class PortalBurstTest : public PortalTest {};

struct BurstCase {
  const char* name;
  int clients;
  std::size_t max_connections;  // served at a time; the rest wait in the queue
  std::string_view request;
  std::string_view answer;
};

// A connection the listen queue had no room for is not refused: its SYN (or
// the ACK that ends the handshake) is dropped and the client sends it again a
// second or more later, or gives up. Loopback drops nothing else, so a burst
// that fits the queue shows no retransmission at all.
TEST_F(PortalBurstTest, BurstsAreEachAnsweredWithNothingDropped) {
  const BurstCase cases[] = {
      {"1000 at once, default bound", 1000, 512, "GET /api/branding HTTP/1.1\r\nHost: shop\r\n\r\n",
       "HTTP/1.1 200 OK\r\n"},
      {"600 at once, 8 at a time", 600, 8, "OPTIONS / HTTP/1.1\r\n\r\n", "HTTP/1.1 204 No Content\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    prepare_for_burst(c.clients);
    if (IsSkipped()) return;
    auto options = loopback_options();
    options.max_connections = c.max_connections;
    const std::uint16_t port = start_with(options);
    int answered = 0, retried = 0;
    for (const auto& client : burst(port, c.clients, c.request)) {
      answered += client.reply.starts_with(c.answer) ? 1 : 0;
      retried += client.retransmits > 0 ? 1 : 0;
    }
    EXPECT_EQ(answered, c.clients);
    EXPECT_EQ(retried, 0);
  }
}

}  // namespace
}  // namespace quorvane::testing
