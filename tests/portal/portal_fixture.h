#pragma once
// A runtime with the shared state, the dispatcher and raw loopback clients
// for portal tests.
#include "commands/portal/portal_options.h"
#include "lib/dispatch/dispatcher.h"
#include "support/fake_app.h"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvane::testing {

// A monotonic clock that moves only when told to.
class ManualClock {
 public:
  std::chrono::steady_clock::time_point now() const { return start_ + std::chrono::nanoseconds(offset_->load()); }
  void advance(std::chrono::nanoseconds d) { offset_->fetch_add(d.count()); }
  portal::PortalClock clock() const {
    return [start = start_, offset = offset_] { return start + std::chrono::nanoseconds(offset->load()); };
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::shared_ptr<std::atomic<std::int64_t>> offset_ = std::make_shared<std::atomic<std::int64_t>>(0);
};

// A port that was free a moment ago on 127.0.0.1 (the commands take a fixed port).
std::uint16_t free_port();

// A blocking loopback client socket.
class Client {
 public:
  explicit Client(std::uint16_t port, const char* host = "127.0.0.1");
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool connected() const { return fd_ >= 0; }
  void send(std::string_view bytes);
  // Ends the sending side; the server sees the end of the stream.
  void finish();
  // Bytes that have arrived and are not read yet.
  std::size_t unread() const;
  // Reads until the peer closes or `timeout` passes; `closed` tells which.
  std::string read_all(std::chrono::milliseconds timeout, bool* closed = nullptr);

 private:
  int fd_ = -1;
};

// Sends one request and answers everything the server wrote before closing.
std::string round_trip(std::uint16_t port, std::string_view request,
                       std::chrono::milliseconds timeout = std::chrono::milliseconds(3000));

// True when a TCP connection to the port is refused.
bool refused(std::uint16_t port);

class PortalTest : public ::testing::Test {
 protected:
  FakeApp app;
  // Before the state: a lock's channel belongs to the runtime's io_context
  // and must be destroyed while that context still exists.
  Runtime runtime{4};
  SharedState state;
  CommandContext ctx{app, state, runtime};
  ManualClock manual;

  ~PortalTest() override;

  // Dispatches a command and waits for its reply.
  Reply call(const std::string& name, nlohmann::json args = nlohmann::json::object());

  // Runs a coroutine on the runtime and waits for its result.
  template <class T>
  T run(boost::asio::awaitable<T> a) {
    return boost::asio::co_spawn(runtime.executor(), std::move(a), boost::asio::use_future).get();
  }
  void run(boost::asio::awaitable<void> a) {
    boost::asio::co_spawn(runtime.executor(), std::move(a), boost::asio::use_future).get();
  }

  portal::PortalServices services() const { return {state.portal_sessions, state.portal_branding}; }

  // Loopback-only options on the manual clock.
  portal::PortalServerOptions loopback_options() const;

  // Starts a server with `options` on a free port and answers the port.
  std::uint16_t start_with(portal::PortalServerOptions options);

  // Registers a session on the manual clock.
  std::string session_for(const std::string& email);
};

}  // namespace quorvane::testing
