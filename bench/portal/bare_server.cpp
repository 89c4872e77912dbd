/*
 * Replies with a fixed string over loopback TCP. The constructor binds and listens before it
 * starts its threads, so port() is usable and clients can connect once it returns. The threads run
 * serve() side by side and only read the shared members. The destructor shuts the listener down,
 * joins the threads, then closes the descriptor, so its number cannot be reused while a thread
 * still accepts on it.
 */
#include "bare_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <string_view>

namespace quorvane::bench {

BareServer::BareServer(std::string reply, unsigned threads) : reply_(std::move(reply)) {
  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  const int on = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 4096) != 0) {
    throw std::runtime_error(std::string("bare server: ") + std::strerror(errno));
  }
  // The zeroed sin_port let the kernel choose a port; getsockname writes that choice into a.
  socklen_t len = sizeof a;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { serve(); });
}

BareServer::~BareServer() {
  ::shutdown(listener_, SHUT_RDWR);  // wakes every thread blocked in accept
  for (auto& t : threads_) t.join();
  ::close(listener_);
}

void BareServer::serve() {
  char buf[4096];
  for (;;) {
    const int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return;  // the listener was shut down
    }
    std::size_t n = 0;
    while (n < sizeof buf) {
      const ssize_t got = ::recv(fd, buf + n, sizeof buf - n, 0);
      if (got <= 0) break;
      n += static_cast<std::size_t>(got);
      // Searching all bytes so far finds an end mark split across two reads.
      if (std::string_view(buf, n).find("\r\n\r\n") != std::string_view::npos) break;
    }
    if (n > 0) ::send(fd, reply_.data(), reply_.size(), MSG_NOSIGNAL);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
  }
}

}  // namespace quorvane::bench
