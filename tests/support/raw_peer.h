#pragma once
// A loopback TCP peer for tests: accepts connections on 127.0.0.1:0 and runs
// a handler for each on its own thread.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace quorvane::testing {

class RawPeer {
 public:
  using Handler = std::function<void(int fd, const std::atomic<bool>& stopping)>;

  // A listening TCP socket on `address` (host order) and a free port.
  static int listen_on(std::uint32_t address, int backlog, int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, backlog);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
  }

  explicit RawPeer(Handler h) : handler_(std::move(h)) {
    fd_ = listen_on(INADDR_LOOPBACK, 64, port_);
    acceptor_ = std::thread([this] {
      while (!stopping_) {
        int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) break;
        workers_.emplace_back([this, c] {
          handler_(c, stopping_);
          ::close(c);
        });
      }
    });
  }
  ~RawPeer() {
    stopping_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    acceptor_.join();
    for (auto& w : workers_) w.join();
  }

  int port() const { return port_; }
  std::string url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

  // Sleeps in small steps so the destructor is not held up for long.
  static void idle(const std::atomic<bool>& stopping, int ms) {
    for (int i = 0; i < ms / 10 && !stopping; ++i) ::usleep(10000);
  }

 private:
  Handler handler_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::vector<std::thread> workers_;
};

}  // namespace quorvane::testing
