// The real server on a free loopback port, spoken to with raw HTTP.
#include "host/headless/headless_server.h"
#include "host/headless/request_checks.h"
#include "support/fake_app.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvane::host {
namespace {

// Sends one request and reads until the server closes or the response is complete.
std::string exchange(std::uint16_t port, const std::string& request) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return {};
  }
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    auto head_end = out.find("\r\n\r\n");
    auto cl = out.find("Content-Length: ");
    if (head_end != std::string::npos && cl != std::string::npos && cl < head_end) {
      std::size_t len = std::stoul(out.substr(cl + 16));
      if (out.size() >= head_end + 4 + len) break;
    }
  }
  ::close(fd);
  return out;
}

class HeadlessServerTest : public ::testing::Test {
 protected:
  HeadlessServerTest() { server.start(0); }

  std::string get(const std::string& target, const std::string& extra = "", std::string host = "") {
    if (host.empty()) host = "127.0.0.1:" + std::to_string(server.port());
    return exchange(server.port(),
                    "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n" + extra + "Connection: close\r\n\r\n");
  }
  std::string token_query() const { return "?token=" + server.token(); }

  testing::FakeApp app;
  SharedState state;
  Runtime runtime{1};
  FacilityRegistry registry;
  PageTable pages;
  Bridge bridge{registry, pages, CommandContext{app, state, runtime}};
  HeadlessServer server{bridge, pages, embedded_asset_source()};
};

TEST_F(HeadlessServerTest, StartLineAndTokenShape) {
  EXPECT_NE(server.port(), 0);
  EXPECT_EQ(server.token().size(), 64u);
  EXPECT_EQ(server.start_url(), "http://127.0.0.1:" + std::to_string(server.port()) + "/?token=" + server.token());
}

TEST_F(HeadlessServerTest, TheTokenOpensThePageAndSetsTheCookie) {
  auto res = get("/" + token_query());
  EXPECT_EQ(res.rfind("HTTP/1.1 200", 0), 0u) << res;
  EXPECT_NE(res.find("Content-Type: text/html; charset=utf-8"), std::string::npos);
  EXPECT_NE(res.find("Set-Cookie: " + token_cookie(server.port(), server.token())), std::string::npos);

  const std::string cookie = "Cookie: " + token_cookie_name(server.port()) + "=" + server.token() + "\r\n";
  auto again = get("/index.html", cookie);
  EXPECT_EQ(again.rfind("HTTP/1.1 200", 0), 0u) << again;
  EXPECT_EQ(again.find("Set-Cookie"), std::string::npos);
  EXPECT_EQ(get("/missing.js", cookie).rfind("HTTP/1.1 404", 0), 0u);
  EXPECT_EQ(get("/bridge", cookie).rfind("HTTP/1.1 426", 0), 0u);
}

TEST_F(HeadlessServerTest, RefusalsAre403) {
  EXPECT_EQ(get("/").rfind("HTTP/1.1 403", 0), 0u);
  EXPECT_EQ(get("/?token=wrong").rfind("HTTP/1.1 403", 0), 0u);
  EXPECT_EQ(get("/" + token_query(), "", "evil.example").rfind("HTTP/1.1 403", 0), 0u);
  const std::string upgrade =
      "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nOrigin: http://evil.example\r\n";
  auto ws = exchange(server.port(), "GET /bridge" + token_query() + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                        std::to_string(server.port()) + "\r\n" + upgrade + "\r\n");
  EXPECT_EQ(ws.rfind("HTTP/1.1 403", 0), 0u) << ws;
}

TEST_F(HeadlessServerTest, APortInUseIsAClearFailure) {
  HeadlessServer second{bridge, pages, embedded_asset_source()};
  try {
    second.start(server.port());
    FAIL() << "bound a port that is in use";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("could not listen on 127.0.0.1:" + std::to_string(server.port())),
              std::string::npos);
  }
}

}  // namespace
}  // namespace quorvane::host
