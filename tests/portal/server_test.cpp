// The portal's lifecycle through its two commands.
#include "portal/portal_fixture.h"

#include "support/raw_peer.h"

#include <thread>

namespace quorvane::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

const std::string kBrandingRequest = "GET /api/branding HTTP/1.1\r\n\r\n";

// True only for a 200 status line. A refused connection gives false at once, while a silent server
// gives false after the 3 second limit.
bool answers(std::uint16_t port, const char* host = "127.0.0.1") {
  Client c(port, host);
  if (!c.connected()) return false;
  c.send(kBrandingRequest);
  return c.read_all(3000ms).starts_with("HTTP/1.1 200 OK\r\n");
}

// The listener closes on its own strand shortly after a stop; wait for that.
bool becomes_refused(std::uint16_t port) {
  // Tries up to 100 times with 10 ms between tries, so about a second in all, and returns at the
  // first refusal.
  for (int i = 0; i < 100; ++i) {
    if (refused(port)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

class PortalServerTest : public PortalTest {
 protected:
  Reply start(std::uint16_t port) { return call("start_customer_portal", {{"port", port}}); }
  // Copies the current token out under the lock; an empty result means no server is recorded as
  // running. The reference capture is sound because run waits for the coroutine within the same
  // expression.
  std::optional<CancellationToken> slot() {
    return run([&]() -> boost::asio::awaitable<std::optional<CancellationToken>> {
      auto s = co_await state.customer_portal->lock();
      co_return *s;
    }());
  }
};

TEST_F(PortalServerTest, StartServesOnEveryIpv4AddressAndStopEndsIt) {
  const std::uint16_t port = free_port();
  Reply r = start(port);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(r.value.is_null());
  EXPECT_TRUE(answers(port));
  EXPECT_TRUE(answers(port, "127.0.0.2"));  // bound to all interfaces
  ASSERT_TRUE(slot().has_value());

  r = call("stop_customer_portal");
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.value.is_null());
  EXPECT_FALSE(slot().has_value());
  EXPECT_TRUE(becomes_refused(port));
  // Stopping again does nothing.
  EXPECT_TRUE(call("stop_customer_portal").ok);
}

TEST_F(PortalServerTest, PortHeldByAnotherProgramIsInUseAndLeavesThePortalStopped) {
  // Holds its port for the rest of the test, so the start command meets an address already taken.
  RawPeer other([](int, const std::atomic<bool>&) {});
  const auto port = static_cast<std::uint16_t>(other.port());
  Reply r = start(port);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Port " + std::to_string(port) + " is in use");
  EXPECT_FALSE(slot().has_value());
}

// A start stops the running server before the new port is known to work. With a served and b
// taken, the command fails, the slot is empty and a ends up refused, so there is no fall back to
// the old server.
TEST_F(PortalServerTest, FailedRestartStopsTheRunningServerToo) {
  const std::uint16_t a = free_port();
  ASSERT_TRUE(start(a).ok);
  RawPeer other([](int, const std::atomic<bool>&) {});
  const auto b = static_cast<std::uint16_t>(other.port());
  Reply r = start(b);
  EXPECT_EQ(r.error, "Port " + std::to_string(b) + " is in use");
  EXPECT_FALSE(slot().has_value());
  EXPECT_TRUE(becomes_refused(a));
  EXPECT_TRUE(call("stop_customer_portal").ok);
}

TEST_F(PortalServerTest, StartTwiceOnOnePortReplacesTheFirstServer) {
  const std::uint16_t port = free_port();
  ASSERT_TRUE(start(port).ok);
  // Served connections leave the port in TIME_WAIT on the server side.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(answers(port));
  // Copied before the restart replaces the slot. Copies share their cancelled state, so this one
  // shows later that the first server was told to stop.
  const CancellationToken first = *slot();
  Reply r = start(port);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(first.is_cancelled());
  const auto second = slot();
  ASSERT_TRUE(second.has_value());
  // The new server must have a token of its own; sharing the first one would leave it cancelled
  // from the beginning.
  EXPECT_FALSE(second->same_as(first));
  EXPECT_FALSE(second->is_cancelled());
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(answers(port));
}

// Nothing waits for the port to be refused between stop and start, so each start has to cope with
// a listener that may still be closing and with connections just served on the same port.
TEST_F(PortalServerTest, StopThenStartOnTheSamePortAtOnce) {
  const std::uint16_t port = free_port();
  for (int round = 0; round < 5; ++round) {
    ASSERT_TRUE(start(port).ok) << "round " << round;
    ASSERT_TRUE(answers(port));
    ASSERT_TRUE(call("stop_customer_portal").ok);
  }
  ASSERT_TRUE(start(port).ok);
  EXPECT_TRUE(answers(port));
}

TEST_F(PortalServerTest, MovingToAnotherPortStopsTheFirst) {
  const std::uint16_t a = free_port();
  ASSERT_TRUE(start(a).ok);
  // Chosen while the first server still listens on a, so the kernel cannot hand out the same
  // number again.
  const std::uint16_t b = free_port();
  ASSERT_TRUE(start(b).ok);
  EXPECT_TRUE(becomes_refused(a));
  EXPECT_TRUE(answers(b));
}

// The two starts may run in either order. Whichever comes later replaces the earlier one, so both
// report success, yet the slot must end with a token that is not cancelled and the port must
// answer.
TEST_F(PortalServerTest, ConcurrentStartsLeaveOneServerRunning) {
  const std::uint16_t port = free_port();
  auto first = std::async(std::launch::async, [&] { return start(port); });
  auto second = std::async(std::launch::async, [&] { return start(port); });
  EXPECT_TRUE(first.get().ok);
  EXPECT_TRUE(second.get().ok);
  const auto running = slot();
  ASSERT_TRUE(running.has_value());
  EXPECT_FALSE(running->is_cancelled());
  EXPECT_TRUE(answers(port));
}

TEST_F(PortalServerTest, PortZeroAndBadPortArguments) {
  EXPECT_TRUE(start(0).ok);  // the system picks a port; it is not reported
  // A JSON initializer list made of pairs that begin with a string becomes an object, so {{"port",
  // 70000}} is {"port":70000}. That value exceeds the 16-bit maximum of 65535, and the string
  // "3000" is refused rather than converted.
  const struct {
    json args;
    const char* error;
  } cases[] = {
      {json::object(), "command start_customer_portal missing required key port"},
      {{{"port", 70000}},
       "invalid args `port` for command `start_customer_portal`: invalid value: integer `70000`, "
       "expected u16"},
      {{{"port", "3000"}},
       "invalid args `port` for command `start_customer_portal`: invalid type: string "
       "\"3000\", expected u16"},
  };
  for (const auto& c : cases) EXPECT_EQ(call("start_customer_portal", c.args).error, c.error);
}

}  // namespace
}  // namespace quorvane::testing
