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
  auto r = h.call("http|fetch", {{"url", peer.peer.url("/api/job")}, {"method", "post"},
                                 {"headers", {{"X-Api-Key", "k"}}}, {"body", "{}"}});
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

}  // namespace
}  // namespace quorvane::testing
