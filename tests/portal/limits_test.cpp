// How a connection is read and bounded: split requests, silent clients, the
// connection bound and requests in flight across a stop.
#include "portal/portal_fixture.h"

#include "commands/portal/portal_server.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace quorvane::testing {
namespace {

using namespace std::chrono_literals;

const std::string kOrdersOk = "HTTP/1.1 200 OK\r\n";

class PortalLimitsTest : public PortalTest {
 protected:
  // Sets a branding whose reply is far larger than the socket buffers on both
  // ends, and answers that reply as it must arrive.
  std::string set_long_branding() {
    const std::string css(24 << 20, 'a');
    EXPECT_TRUE(call("set_portal_branding", {{"branding", {{"company_name", "Big"}, {"custom_css", css}}}}).ok);
    const std::string body =
        R"({"company_name":"Big","logo_url":null,"primary_color":null,"accent_color":null,"custom_css":")" + css +
        R"("})";
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nAccess-Control-Allow-Origin: *\r\n"
           "Access-Control-Allow-Headers: Content-Type, Authorization\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
  }
};

TEST_F(PortalLimitsTest, RequestSplitAcrossTwoSegmentsKeepsItsToken) {
  const std::uint16_t port = start_with(loopback_options());
  const std::string token = session_for("ann@example.com");
  Client c(port);
  c.send("GET /api/orders HTTP/1.1\r\nHost: shop\r\n");
  std::this_thread::sleep_for(150ms);
  c.send("Authorization: Bearer " + token + "\r\n\r\n");
  const std::string reply = c.read_all(3000ms);
  EXPECT_TRUE(reply.starts_with(kOrdersOk)) << reply;
  EXPECT_TRUE(reply.ends_with(R"({"customer_email":"ann@example.com","orders":[]})")) << reply;
}

TEST_F(PortalLimitsTest, TokenBeyondTheFirst4096BytesIsNotSeen) {
  const std::uint16_t port = start_with(loopback_options());
  const std::string token = session_for("ann@example.com");
  std::string request = "GET /api/orders HTTP/1.1\r\nX-Pad: " + std::string(4200, 'a') + "\r\n";
  request += "Authorization: Bearer " + token + "\r\n\r\n";
  const std::string reply = round_trip(port, request);
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 401 Unauthorized\r\n")) << reply.substr(0, 40);
}

TEST_F(PortalLimitsTest, SilentClientIsCutAtTheReadTimeOut) {
  auto options = loopback_options();
  options.read_timeout = 300ms;
  const std::uint16_t port = start_with(options);
  Client silent(port);
  const auto began = std::chrono::steady_clock::now();
  bool closed = false;
  EXPECT_EQ(silent.read_all(5000ms, &closed), "");
  EXPECT_TRUE(closed);
  const auto waited = std::chrono::steady_clock::now() - began;
  EXPECT_GE(waited, 250ms);
  EXPECT_LT(waited, 3000ms);
}

TEST_F(PortalLimitsTest, SilentClientIsCutAfterFiveSecondsByDefault) {
  const std::uint16_t port = start_with(loopback_options());
  Client silent(port);
  const auto began = std::chrono::steady_clock::now();
  bool closed = false;
  EXPECT_EQ(silent.read_all(8000ms, &closed), "");
  EXPECT_TRUE(closed);
  EXPECT_GE(std::chrono::steady_clock::now() - began, 4900ms);
}

TEST_F(PortalLimitsTest, HeadersUnfinishedAtTheTimeOutAreAnsweredFromWhatCame) {
  auto options = loopback_options();
  options.read_timeout = 300ms;
  const std::uint16_t port = start_with(options);
  Client c(port);
  c.send("GET /api/branding HTTP/1.1\r\nHost: shop\r\n");
  EXPECT_TRUE(c.read_all(3000ms).starts_with("HTTP/1.1 200 OK\r\n"));
}

// The socket takes the first part at once; the rest follows as the client reads.
TEST_F(PortalLimitsTest, ReplyLongerThanTheSocketBuffersArrivesWhole) {
  const std::string expected = set_long_branding();
  const std::uint16_t port = start_with(loopback_options());
  // A sanitizer build on a loaded machine takes many seconds to make and pass 24 MiB.
  const std::string reply = round_trip(port, "GET /api/branding HTTP/1.1\r\n\r\n", 90000ms);
  EXPECT_EQ(reply.size(), expected.size());
  EXPECT_TRUE(reply == expected) << "the bytes differ";
}

TEST_F(PortalLimitsTest, ClientThatDoesNotReadIsCutAtTheWriteTimeOut) {
  const std::string expected = set_long_branding();
  auto options = loopback_options();
  options.write_timeout = 300ms;
  const std::uint16_t port = start_with(options);
  Client c(port);
  c.send("GET /api/branding HTTP/1.1\r\n\r\n");
  // The reply has begun to arrive (it is made by then); from here on the
  // client reads nothing until well past the limit.
  for (int i = 0; i < 6000 && c.unread() == 0; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_GT(c.unread(), 0u);
  std::this_thread::sleep_for(1500ms);
  bool closed = false;
  const std::string reply = c.read_all(10000ms, &closed);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(reply.starts_with("HTTP/1.1 200 OK\r\n"));
  EXPECT_LT(reply.size(), expected.size());
}

// Inodes of the TCP sockets in this network namespace whose local end is `port`
// and that are not listening: the server's ends of its connections.
std::set<std::string> accepted_socket_inodes(std::uint16_t port) {
  std::set<std::string> inodes;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the column names
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
      fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
      const auto colon = local.rfind(':');
      if (colon == std::string::npos || state == "0A") continue;  // 0A: listening
      if (std::stoul(local.substr(colon + 1), nullptr, 16) == port) inodes.insert(inode);
    }
  }
  return inodes;
}

// Descriptors of this process that hold the server's end of a connection on
// `port`. Other threads' descriptors (the runtime's, the sanitizer's) do not
// count, so the figure does not move with what they happen to be doing.
std::size_t open_connection_descriptors(std::uint16_t port) {
  const std::set<std::string> inodes = accepted_socket_inodes(port);
  std::size_t open = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const std::string target = std::filesystem::read_symlink(entry.path(), ec).string();
    if (ec || !target.starts_with("socket:[")) continue;
    if (inodes.contains(target.substr(8, target.size() - 9))) ++open;
  }
  return open;
}

// Answered at once, finished by a task, or ended without a request: each
// connection's descriptor is closed when it ends, none is left behind.
TEST_F(PortalLimitsTest, EveryEndedConnectionLeavesNoDescriptorBehind) {
  auto options = loopback_options();
  options.read_timeout = 200ms;
  const std::uint16_t port = start_with(options);
  EXPECT_TRUE(round_trip(port, "OPTIONS / HTTP/1.1\r\n\r\n").starts_with("HTTP/1.1 204"));  // the loop is running
  for (int i = 0; i < 30; ++i) {
    EXPECT_TRUE(round_trip(port, "GET /api/branding HTTP/1.1\r\n\r\n").starts_with("HTTP/1.1 200 OK\r\n"));
    Client split(port);
    split.send("GET /api/branding HTTP/1.1\r\n");
    std::this_thread::sleep_for(5ms);
    split.send("\r\n");
    EXPECT_TRUE(split.read_all(3000ms).starts_with("HTTP/1.1 200 OK\r\n"));
    Client leaving(port);
    leaving.finish();
    EXPECT_EQ(leaving.read_all(3000ms), "");
  }
  Client silent(port);
  bool closed = false;
  EXPECT_EQ(silent.read_all(3000ms, &closed), "");
  EXPECT_TRUE(closed);
  // Every client has seen its connection end; the server's last tasks may
  // still be closing their descriptors.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (open_connection_descriptors(port) > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  EXPECT_EQ(open_connection_descriptors(port), 0u);
}

TEST_F(PortalLimitsTest, ConnectionsBeyondTheBoundWaitWithoutHarmingOthers) {
  auto options = loopback_options();
  options.max_connections = 2;
  const std::uint16_t port = start_with(options);
  Client first(port), second(port);
  std::this_thread::sleep_for(100ms);  // both are accepted and hold the two places
  Client third(port);                  // completes in the listen backlog
  ASSERT_TRUE(third.connected());
  third.send("GET /api/branding HTTP/1.1\r\n\r\n");
  EXPECT_EQ(third.read_all(300ms), "");  // queued, not served yet

  first.send("GET /api/branding HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(first.read_all(3000ms).starts_with("HTTP/1.1 200 OK\r\n"));
  // The freed place goes to the queued client.
  EXPECT_TRUE(third.read_all(3000ms).starts_with("HTTP/1.1 200 OK\r\n"));
  second.send("OPTIONS / HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(second.read_all(3000ms).starts_with("HTTP/1.1 204 No Content\r\n"));
}

TEST_F(PortalLimitsTest, StopWhileBoundIsReachedStillEndsTheLoop) {
  auto options = loopback_options();
  options.max_connections = 1;
  const std::uint16_t port = start_with(options);
  Client holder(port);
  std::this_thread::sleep_for(100ms);
  run(portal::stop_portal_server(*state.customer_portal));
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    gone = refused(port);
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone);
  // The connection accepted before the stop is still served.
  holder.send("GET /api/branding HTTP/1.1\r\n\r\n");
  EXPECT_TRUE(holder.read_all(3000ms).starts_with("HTTP/1.1 200 OK\r\n"));
}

TEST_F(PortalLimitsTest, RequestInFlightIsAnsweredAfterARestart) {
  const std::uint16_t port = start_with(loopback_options());
  Client slow(port);
  slow.send("GET /api/branding HTTP/1.1\r\n");
  std::this_thread::sleep_for(50ms);
  portal::PortalServices served = services();
  portal::PortalServerOptions options = loopback_options();
  run(portal::start_portal_server(*state.customer_portal, runtime.executor(), std::move(served), port,
                                  std::move(options)));
  slow.send("\r\n");
  EXPECT_TRUE(slow.read_all(3000ms).starts_with("HTTP/1.1 200 OK\r\n"));
}

}  // namespace
}  // namespace quorvane::testing
