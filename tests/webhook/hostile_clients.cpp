/*
 * Keeps a crowd of badly behaved loopback clients going from a single thread, using non-blocking
 * sockets and poll. Each client moves from Closed to Connecting to Open and back to Closed when
 * the server ends it, then waits a short pause before it connects again. The driver's loop opens
 * and feeds the clients whose time has come, polls all live sockets and lets each ready one take a
 * step. Every attempt, refusal, cut and whole answer is added to one set of figures, which is
 * returned when the time is over.
 */
#include "webhook/hostile_clients.h"

#include "support/descriptor_limit.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <vector>

namespace quorvane::testing {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

enum class Pattern { UnfinishedHeaders, Silent, KeepAliveIdle, Slow };
// A client holds a descriptor exactly while it is Connecting or Open; in Closed its fd is -1.
enum class Phase { Closed, Connecting, Open };

// A client reopens this long after the server ended it, so a refused client
// does not spin.
constexpr auto kReopenPause = 20ms;

// One client across all its connections; opening resets the per-connection members. `next_action`
// has two uses: the earliest reopening while Closed, and the time of the next byte for an open
// Slow client.
struct HostileClient {
  Pattern pattern;
  Phase phase = Phase::Closed;
  int fd = -1;
  Clock::time_point opened{};
  Clock::time_point next_action{};
  std::size_t sent = 0;
  std::string received;
  bool answered = false;
};

// Usually returns while the connection is still being made: EINPROGRESS is no failure, and the
// outcome is read later, once poll reports the socket. On failure nothing is left open.
int open_nonblocking(std::uint16_t port, bool& failed) {
  failed = false;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    failed = true;
    return -1;
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    failed = true;
    return -1;
  }
  return fd;
}

// `upto` is an offset into `bytes`, not a count, and must not exceed its size. Without
// MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE and end the
// whole process.
void send_some(HostileClient& c, const std::string& bytes, std::size_t upto) {
  while (c.sent < upto) {
    const ssize_t n = ::send(c.fd, bytes.data() + c.sent, upto - c.sent, MSG_NOSIGNAL);
    if (n <= 0) return;  // full or ending: the read side sees the end
    c.sent += static_cast<std::size_t>(n);
  }
}

// Counts the answer to a client's post once it is whole.
void take_answer(HostileClient& c, HostileFigures& f) {
  if (c.answered) return;
  const auto end = c.received.find("\r\n\r\n");
  if (end == std::string::npos) return;
  std::string head = c.received.substr(0, end);
  // Header names may come in any case, so the search runs on a lower-case copy.
  for (char& ch : head) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::size_t length = 0;
  const auto at = head.find("content-length:");
  if (at != std::string::npos) length = std::stoul(head.substr(at + 15));
  // The 4 is the blank line's "\r\n\r\n": with `end` at 100 and a length of 20, the answer is
  // whole at 124 bytes. A missing length counts as 0.
  if (c.received.size() < end + 4 + length) return;
  c.answered = true;
  if (c.received.starts_with("HTTP/1.1 200 ")) ++f.answered;
  else ++f.other;
}

// Owns the sockets. The client list is filled only in the constructor, so the pointers that `run`
// collects stay valid.
class Driver {
 public:
  Driver(std::uint16_t port, const std::string& token, const HostilePatterns& p, std::chrono::milliseconds cut)
      : port_(port),
        keep_alive_post_(valid_webhook_post(token, true)),
        slow_post_(valid_webhook_post(token, false)),
        slow_step_(p.slow_step),
        earliest_cut_(cut) {
    auto add = [this](Pattern pattern, int n) {
      for (int i = 0; i < n; ++i) clients_.push_back(HostileClient{pattern});
    };
    add(Pattern::UnfinishedHeaders, p.unfinished_headers);
    add(Pattern::Silent, p.silent);
    add(Pattern::KeepAliveIdle, p.keep_alive_idle);
    add(Pattern::Slow, p.slow);
  }
  // Connections still open when the run ends are closed here without being counted as refused or
  // cut.
  ~Driver() {
    for (auto& c : clients_)
      if (c.fd >= 0) ::close(c.fd);
  }

  HostileFigures run(std::chrono::milliseconds duration) {
    const auto until = Clock::now() + duration;
    std::vector<pollfd> fds;
    std::vector<HostileClient*> owners;
    while (Clock::now() < until) {
      const auto now = Clock::now();
      // Both lists are rebuilt on each pass and share their index, so `owners[i]` is the client
      // behind `fds[i]`.
      fds.clear();
      owners.clear();
      for (auto& c : clients_) {
        if (c.phase == Phase::Closed && now >= c.next_action) open(c, now);
        if (c.phase == Phase::Open && c.pattern == Pattern::Slow && now >= c.next_action) trickle(c, now);
        if (c.fd < 0) continue;
        // Writable means that a connect has finished, well or badly. Once open, readable covers
        // both data and the server's close.
        fds.push_back(pollfd{c.fd, static_cast<short>(c.phase == Phase::Connecting ? POLLOUT : POLLIN), 0});
        owners.push_back(&c);
      }
      // The 10 ms limit brings the loop back to reopen clients and send slow bytes even when no
      // socket stirs.
      if (::poll(fds.data(), fds.size(), 10) <= 0) continue;
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (fds[i].revents != 0) step(*owners[i], fds[i].revents);
      }
    }
    return figures_;
  }

 private:
  void open(HostileClient& c, Clock::time_point now) {
    ++figures_.attempts;
    bool failed = false;
    c.fd = open_nonblocking(port_, failed);
    if (failed) {
      ++figures_.refused;
      c.next_action = now + kReopenPause;
      return;
    }
    c.phase = Phase::Connecting;
    c.opened = now;
    c.sent = 0;
    c.received.clear();
    c.answered = false;
  }

  void trickle(HostileClient& c, Clock::time_point now) {
    // Moves the target one byte on. If the socket takes nothing, `sent` stays put and the same
    // byte is tried at the next step.
    if (c.sent < slow_post_.size()) send_some(c, slow_post_, c.sent + 1);
    c.next_action = now + slow_step_;
  }

  void end(HostileClient& c) {
    // Half the shortest time-out leaves a margin for timing. With a time-out of 2000 ms, a silent
    // end after 900 ms is a refusal and one after 1100 ms a cut. Once anything was received, the
    // end counts as a cut, however early.
    const bool early = Clock::now() - c.opened < earliest_cut_ / 2;
    if (c.received.empty() && early) ++figures_.refused;
    else ++figures_.cut;
    ::close(c.fd);
    c.fd = -1;
    c.phase = Phase::Closed;
    c.next_action = Clock::now() + kReopenPause;
  }

  void step(HostileClient& c, short revents) {
    if (c.phase == Phase::Connecting) {
      // SO_ERROR holds the result of the connect begun in `open`; 0 means it succeeded.
      int err = 0;
      socklen_t len = sizeof err;
      ::getsockopt(c.fd, SOL_SOCKET, SO_ERROR, &err, &len);
      if (err != 0 || (revents & (POLLERR | POLLHUP)) != 0) {
        ++figures_.refused;
        ::close(c.fd);
        c.fd = -1;
        c.phase = Phase::Closed;
        c.next_action = Clock::now() + kReopenPause;
        return;
      }
      c.phase = Phase::Open;
      static const std::string unfinished = "POST /api/webhook/zapier HTTP/1.1\r\nHost: 127.0.0.1\r\n";
      if (c.pattern == Pattern::UnfinishedHeaders) send_some(c, unfinished, unfinished.size());
      if (c.pattern == Pattern::KeepAliveIdle) send_some(c, keep_alive_post_, keep_alive_post_.size());
      // Lets a Slow client send its first byte on the next pass; a Silent one never sends.
      c.next_action = Clock::now();
      return;
    }
    char buf[4096];
    const ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
    if (n > 0) {
      c.received.append(buf, static_cast<std::size_t>(n));
      take_answer(c, figures_);
      return;
    }
    // These say only that nothing could be read now. A result of 0 or any other error means the
    // connection is over.
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    end(c);
  }

  std::uint16_t port_;
  std::string keep_alive_post_;
  std::string slow_post_;
  std::chrono::milliseconds slow_step_;
  std::chrono::milliseconds earliest_cut_;
  std::vector<HostileClient> clients_;
  HostileFigures figures_;
};

}  // namespace

std::string valid_webhook_post(const std::string& token, bool keep_alive) {
  const std::string body = R"({"source":"soak","model_name":"Benchy","quantity":1})";
  return "POST /api/webhook/zapier HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
         "\r\nContent-Type: application/json\r\nConnection: " + (keep_alive ? "keep-alive" : "close") +
         "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

HostileFigures run_hostile_clients(std::uint16_t port, const std::string& token, const HostilePatterns& patterns,
                                   std::chrono::milliseconds duration, std::chrono::milliseconds earliest_cut) {
  // Must come before the first socket: the default patterns alone hold 100 + 20 + 50 + 600 = 770
  // connections at once.
  raise_descriptor_limit();
  Driver driver(port, token, patterns, earliest_cut);
  return driver.run(duration);
}

}  // namespace quorvane::testing
