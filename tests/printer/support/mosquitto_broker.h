/*
 * Runs a real broker process from a temporary directory and publishes to it over MQTT. The
 * constructor prepares the certificate, password file, ports and configuration in that order, then
 * start() spawns the process and polls both listeners until they accept. Ports and files outlive
 * stop(), so a test can stop the broker, make another certificate and start it again at the same
 * address. Publisher logs in on the plain listener with the same access code and counts
 * acknowledgements that arrive on the library's own thread.
 */
#pragma once
// Debian's mosquitto broker on 127.0.0.1 standing in for a printer: a TLS
// listener with a self-signed certificate made here, user "bblp" with the
// access code as password, and a plain listener for the test's publisher.
#include <mosquitto.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

extern char** environ;

namespace quorvane::testing {

// sin_port is left at zero, so bind lets the kernel choose a port and getsockname reads the choice
// back.
inline std::uint16_t free_loopback_port() {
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

inline bool port_open(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

class MosquittoBroker {
 public:
  explicit MosquittoBroker(std::string access_code = "12345678") : access_code_(std::move(access_code)) {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a literal.
    char tmpl[] = "/tmp/qv-broker-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    make_certificate();
    run("mosquitto_passwd -b -c '" + dir_ + "/passwd' bblp '" + access_code_ + "'");
    tls_port_ = free_loopback_port();
    plain_port_ = free_loopback_port();
    std::ofstream conf(dir_ + "/mosquitto.conf");
    conf << "per_listener_settings false\nallow_anonymous false\npassword_file " << dir_ << "/passwd\n"
         << "persistence false\nlog_dest file " << dir_ << "/broker.log\n";
    // Started as root, mosquitto switches to an unprivileged user by default, and that user could
    // not read the directory, which mkdtemp makes accessible to its owner only.
    if (::geteuid() == 0) conf << "user root\n";
    conf << "listener " << tls_port_ << " 127.0.0.1\ncertfile " << dir_ << "/cert.pem\nkeyfile " << dir_
         << "/key.pem\nlistener " << plain_port_ << " 127.0.0.1\n";
    // Closing flushes the file, which the broker reads as soon as it starts.
    conf.close();
    start();
  }
  ~MosquittoBroker() {
    stop();
    std::filesystem::remove_all(dir_);
  }

  // A new self-signed certificate (a different printer, as far as TLS can tell).
  void make_certificate() {
    run("openssl req -x509 -newkey rsa:2048 -nodes -keyout '" + dir_ + "/key.pem' -out '" + dir_ +
        "/cert.pem' -days 2 -subj /CN=printer >/dev/null 2>&1");
  }

  void start() {
    const std::string conf = dir_ + "/mosquitto.conf";
    char* argv[] = {const_cast<char*>("mosquitto"), const_cast<char*>("-c"), const_cast<char*>(conf.c_str()), nullptr};
    if (::posix_spawnp(&pid_, "mosquitto", nullptr, nullptr, argv, environ) != 0)
      throw std::runtime_error("spawn mosquitto");
    // Spawning returns before the broker listens, so up to 500 tries 10 ms apart give it at least
    // five seconds. Both ports must accept, since tests use either one.
    for (int i = 0; i < 500; ++i) {
      if (port_open(tls_port_) && port_open(plain_port_)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("mosquitto did not start; see " + dir_ + "/broker.log");
  }
  // Waiting for the exit frees the ports for a later start() and leaves no zombie. Resetting pid_
  // makes a second call do nothing, as when the destructor follows an explicit stop.
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

  std::uint16_t tls_port() const { return tls_port_; }
  std::uint16_t plain_port() const { return plain_port_; }
  const std::string& access_code() const { return access_code_; }

 private:
  static void run(const std::string& cmd) {
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("failed: " + cmd);
  }
  std::string access_code_, dir_;
  std::uint16_t tls_port_ = 0, plain_port_ = 0;
  pid_t pid_ = -1;
};

// Publishes reports through the broker's plain listener with QoS 1 and waits
// until the broker has taken each one.
class Publisher {
 public:
  // The library is initialised once per process, however many publishers are made. The callback is
  // set before connecting and gets this object back through the user pointer given to
  // mosquitto_new.
  Publisher(std::uint16_t port, const std::string& password) {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
    m_ = mosquitto_new(nullptr, true, this);
    mosquitto_username_pw_set(m_, "bblp", password.c_str());
    // Runs on the loop thread. At QoS 1 it fires when the broker's acknowledgement arrives, not
    // when the message is sent.
    mosquitto_publish_callback_set(m_, [](mosquitto*, void* self, int) {
      auto* p = static_cast<Publisher*>(self);
      std::lock_guard lk(p->mu_);
      ++p->acked_;
      p->cv_.notify_all();
    });
    if (mosquitto_connect(m_, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS) throw std::runtime_error("publisher connect");
    mosquitto_loop_start(m_);
  }
  ~Publisher() {
    // The loop thread has to end before the handle it works on is destroyed.
    mosquitto_disconnect(m_);
    mosquitto_loop_stop(m_, true);
    mosquitto_destroy(m_);
  }
  // Returns false if the library refuses the message or no acknowledgement comes within five
  // seconds.
  bool publish(const std::string& topic, const std::string& payload) {
    int before;
    {
      // The count is read before sending because the acknowledgement can arrive before
      // mosquitto_publish returns. Read afterwards, it might already include it, and the wait
      // would run to its time-out.
      std::lock_guard lk(mu_);
      before = acked_;
    }
    if (mosquitto_publish(m_, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 1, false) !=
        MOSQ_ERR_SUCCESS)
      return false;
    std::unique_lock lk(mu_);
    return cv_.wait_for(lk, std::chrono::seconds(5), [&] { return acked_ > before; });
  }

 private:
  mosquitto* m_ = nullptr;
  std::mutex mu_;
  std::condition_variable cv_;
  int acked_ = 0;
};

}  // namespace quorvane::testing
