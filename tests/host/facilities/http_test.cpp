#include "harness.h"
#include "lib/http_client.h"
#include "support/raw_peer.h"

#include <gtest/gtest.h>

#include <atomic>

namespace quorvane::testing {
namespace {

// Answers every request with `reply`, counting connections.
struct Peer {
  std::atomic<int> connections{0};
  RawPeer peer;
  explicit Peer(std::function<std::string(const std::string&)> reply)
      : peer([this, reply](int fd, const std::atomic<bool>&) {
          ++connections;
          char buf[8192];
          ssize_t n = ::recv(fd, buf, sizeof buf, 0);
          std::string r = reply(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0));
          (void)::send(fd, r.data(), r.size(), MSG_NOSIGNAL);
        }) {}
};

TEST(HttpFacility, UrlOutsideThePatternsFailsBeforeAnythingIsSent) {
  FacilityHarness h;
  Peer peer([](const std::string&) { return "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"; });
  // Were the request sent, the host would reach the peer.
  HttpClient::set_test_overrides(std::nullopt, {"example.com:80:127.0.0.1:" + std::to_string(peer.peer.port())});
  auto r = h.call("http|fetch", {{"url", "http://example.com/"}});
  HttpClient::set_test_overrides(std::nullopt, {});
  EXPECT_EQ(r.error, "url not allowed on the configured scope: http://example.com/");
  EXPECT_EQ(peer.connections, 0);
}

TEST(HttpFacility, FetchFromAFarmAddressReturnsStatusHeadersAndBody) {
  FacilityHarness h;
  std::string seen;
  Peer peer([&](const std::string& req) {
    seen = req;
    return "HTTP/1.1 201 Created\r\nContent-Type: application/json\r\nContent-Length: 11\r\n\r\n{\"ok\":true}";
  });
  auto r = h.call(
      "http|fetch",
      {{"url", peer.peer.url("/api/job")}, {"method", "post"}, {"headers", {{"X-Api-Key", "k"}}}, {"body", "{}"}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value["status"], 201);
  EXPECT_EQ(r.value["body"], "{\"ok\":true}");
  EXPECT_NE(seen.find("POST /api/job"), std::string::npos);
  EXPECT_NE(seen.find("X-Api-Key: k"), std::string::npos);
  auto bin = h.call("http|fetch", {{"url", peer.peer.url()}, {"responseType", "binary"}});
  EXPECT_EQ(bin.value["bodyBase64"], "eyJvayI6dHJ1ZX0=");
  auto bad = h.call("http|fetch", {{"url", peer.peer.url()}, {"headers", {{"X-A", "v\r\nInjected: 1"}}}});
  EXPECT_EQ(bad.error, "invalid header value: line breaks are not allowed in header X-A");
}

TEST(HttpFacility, RedirectIsCheckedAgainstTheScopeBeforeFollowing) {
  FacilityHarness h;
  Peer evil([](const std::string&) { return "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nno"; });
  HttpClient::set_test_overrides(std::nullopt, {"evil.example:80:127.0.0.1:" + std::to_string(evil.peer.port())});
  Peer printer([](const std::string& req) -> std::string {
    if (req.rfind("GET /moved", 0) == 0) return "HTTP/1.1 302 Found\r\nLocation: /final\r\nContent-Length: 0\r\n\r\n";
    if (req.rfind("GET /final", 0) == 0) return "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nhere";
    return "HTTP/1.1 301 Moved\r\nLocation: http://evil.example/steal\r\nContent-Length: 0\r\n\r\n";
  });
  auto followed = h.call("http|fetch", {{"url", printer.peer.url("/moved")}});
  EXPECT_EQ(followed.value["body"], "here");
  EXPECT_EQ(followed.value["url"], printer.peer.url("/final"));
  auto refused = h.call("http|fetch", {{"url", printer.peer.url("/elsewhere")}});
  HttpClient::set_test_overrides(std::nullopt, {});
  EXPECT_EQ(refused.error, "url not allowed on the configured scope: http://evil.example/steal");
  EXPECT_EQ(evil.connections, 0);
}

TEST(HttpFacility, CancelEndsARequestInFlight) {
  FacilityHarness h;
  RawPeer slow([](int, const std::atomic<bool>& stop) { RawPeer::idle(stop, 10000); });
  std::thread canceller([&] {
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (h.call("http|fetch_cancel", {{"rid", "r1"}}).value == true) return;
    }
  });
  auto r = h.call("http|fetch", {{"url", slow.url()}, {"rid", "r1"}, {"timeoutMs", 20000}});
  canceller.join();
  EXPECT_EQ(r.error, "request cancelled");
}

// A listener whose accept queue is full: further connections are never
// completed, so a connect waits until its time-out.
class FullListener {
 public:
  FullListener() {
    fd_ = RawPeer::listen_on(INADDR_LOOPBACK, 0, port_);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port_));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < 4; ++i) {
      int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      (void)::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
      fillers_.push_back(c);
    }
  }
  ~FullListener() {
    for (int c : fillers_) ::close(c);
    ::close(fd_);
  }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

TEST(HttpFacility, ConnectTimeOutEndsAConnectionThatIsNeverAccepted) {
  FacilityHarness h;
  FullListener full;
  const std::string url = "http://127.0.0.1:" + std::to_string(full.port()) + "/api/version";
  auto r = h.call("http|fetch", {{"url", url + "?key=SECRET"}, {"connectTimeoutMs", 300}, {"timeoutMs", 60000}});
  EXPECT_EQ(r.error, "connect timed out: " + url);
  EXPECT_EQ(h.call("http|fetch", {{"url", url}, {"connectTimeoutMs", 0}}).error,
            "argument connectTimeoutMs must be at least 1");
  // A peer that accepts and never answers is no connect time-out but the whole one.
  RawPeer silent([](int, const std::atomic<bool>& stop) { RawPeer::idle(stop, 10000); });
  auto slow =
      h.call("http|fetch", {{"url", silent.url("/slow?token=SECRET")}, {"connectTimeoutMs", 300}, {"timeoutMs", 800}});
  EXPECT_EQ(slow.error, "request timed out: " + silent.url("/slow"));
}

TEST(HttpFacility, BodyBoundStopsTheReadPastItsSize) {
  FacilityHarness h;
  // Answers /announced with a length past any bound, /stream with an endless
  // chunked body, anything else with 1000 bytes; counts what it managed to send.
  std::atomic<size_t> streamed{0};
  RawPeer peer([&](int fd, const std::atomic<bool>& stop) {
    char buf[4096];
    std::string req(buf, static_cast<size_t>(std::max<ssize_t>(0, ::recv(fd, buf, sizeof buf, 0))));
    auto send = [fd](const std::string& t) { return ::send(fd, t.data(), t.size(), MSG_NOSIGNAL) > 0; };
    if (req.rfind("GET /announced", 0) == 0) {
      send("HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\n" + std::string(100, 'a'));
      RawPeer::idle(stop, 5000);
    } else if (req.rfind("GET /stream", 0) == 0) {
      send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
      const std::string chunk = "1000\r\n" + std::string(4096, 'b') + "\r\n";
      while (!stop && send(chunk)) streamed += 4096;
    } else {
      send("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n" + std::string(1000, 'c'));
    }
  });
  struct Case {
    const char* path;
    std::uint64_t bound;
    bool ok;
  };
  for (auto c : {Case{"/exact", 1000, true}, Case{"/exact", 999, false}, Case{"/announced", 1 << 20, false},
                 Case{"/stream", 1 << 20, false}}) {
    auto r = h.call("http|fetch", {{"url", peer.url(c.path) + "?key=SECRET"}, {"maxBodyBytes", c.bound}});
    EXPECT_EQ(r.ok, c.ok) << c.path << " " << c.bound << ": " << r.error;
    if (c.ok) {
      EXPECT_EQ(r.value["body"], std::string(1000, 'c'));
    } else {
      EXPECT_EQ(r.error,
                "response body larger than the bound of " + std::to_string(c.bound) + " bytes: " + peer.url(c.path));
    }
  }
  // The endless stream was cut off near the bound, not read to the end.
  EXPECT_LT(streamed.load(), size_t{64} << 20);
}

}  // namespace
}  // namespace quorvane::testing
