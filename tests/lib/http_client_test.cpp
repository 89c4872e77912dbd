/*
 * Runs the HTTP client against small local peers whose answers each test scripts, so slow, endless
 * and well-formed replies can be produced at will. The first group covers one blocking request at
 * a time: the time limit, the reading of a reply and the refusal of a bad header. The second sends
 * several requests through one HttpConnection and reads back what the peer received, with the same
 * checks run for the blocking and the awaited way of sending.
 */
#include "lib/http_client.h"
#include "support/keep_alive_peer.h"
#include "support/raw_peer.h"
#include "support/send_awaited.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace quorvane {
namespace {

using Clock = std::chrono::steady_clock;

// std::get throws if the result holds no client, so a failed set-up fails the test here and not
// later.
HttpClient client(std::uint64_t seconds) { return std::get<HttpClient>(http_client_with_timeout(seconds)); }

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

TEST(HttpClientWithTimeout, PeerThatNeverAnswersFailsAtTheTimeout) {
  // The peer idles for up to 5 s, longer than the 3 s bound below, so a client that merely waited
  // for it to hang up would fail the test.
  testing::RawPeer peer([](int, const std::atomic<bool>& stop) { testing::RawPeer::idle(stop, 5000); });
  auto start = Clock::now();
  auto out = client(1).perform(HttpRequest{"GET", peer.url()});
  auto* f = std::get_if<HttpFailure>(&out);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->timed_out);
  // The lower bound shows that the client did wait. It is a little under the 1 s limit to leave
  // room for timer rounding.
  EXPECT_GE(seconds_since(start), 0.9);
  EXPECT_LT(seconds_since(start), 3.0);
}

// The limit covers the whole request and does not start again with each byte. At one byte per 100
// ms the peer would go on for 10 s, so an idle time-out would not end this.
TEST(HttpClientWithTimeout, TricklingBodyFailsAtTheTimeoutNotLater) {
  testing::RawPeer peer([](int fd, const std::atomic<bool>& stop) {
    char buf[1024];
    (void)::recv(fd, buf, sizeof buf, 0);
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
    (void)::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
    for (int i = 0; i < 100 && !stop; ++i) {  // one byte every 100 ms: always busy, never done
      // MSG_NOSIGNAL makes a write to a closed connection return an error instead of raising
      // SIGPIPE, which would kill the test process. The error ends the loop once the client has
      // gone.
      if (::send(fd, "x", 1, MSG_NOSIGNAL) < 0) return;
      ::usleep(100000);
    }
  });
  auto start = Clock::now();
  auto out = client(1).perform(HttpRequest{"GET", peer.url()});
  auto* f = std::get_if<HttpFailure>(&out);
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->timed_out);
  EXPECT_LT(seconds_since(start), 3.0);
}

TEST(HttpClientWithTimeout, ReadsStatusHeadersAndBody) {
  testing::RawPeer peer([](int fd, const std::atomic<bool>&) {
    char buf[4096];
    (void)::recv(fd, buf, sizeof buf, 0);
    std::string r = "HTTP/1.1 201 Created\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello";
    (void)::send(fd, r.data(), r.size(), MSG_NOSIGNAL);
  });
  auto out = client(5).perform(HttpRequest{"POST", peer.url("/x"), {{"X-Key", ""}}, std::string("body")});
  auto* r = std::get_if<HttpResponse>(&out);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->status, 201);
  EXPECT_EQ(r->body, "hello");
  // The peer sends Content-Type, so this finds it only if header names are compared without regard
  // to case.
  EXPECT_EQ(r->header("content-type"), "text/plain");
}

TEST(HttpClientWithTimeout, HeaderWithLineBreakIsRefusedBeforeSending) {
  std::atomic<int> connections{0};
  // Counts connections and not requests: the refusal has to come before the client even connects,
  // since the line break would let a value add a header of its own.
  testing::RawPeer peer([&](int, const std::atomic<bool>&) { ++connections; });
  auto out = client(5).perform(HttpRequest{"GET", peer.url(), {{"X-Evil", "a\r\nHost: other"}}});
  ASSERT_TRUE(std::holds_alternative<HttpFailure>(out));
  EXPECT_EQ(connections.load(), 0);
}

// A kept handle carries connections, never what one request brought: its
// headers, method, body and cookie store stay with that request. `through`
// sends one request on the kept handle, blocking or awaited.
void kept_handle_carries_only_connections(
    const std::function<HttpOutcome(const HttpRequest&, HttpConnection&)>& through) {
  testing::KeepAlivePeer peer([](const std::string& head, int) {
    testing::KeptAnswer a{200, "{}"};
    if (head.find("/login") != std::string::npos) a.extra_headers = "Set-Cookie: sid=abc; Path=/\r\n";
    return a;
  });
  HttpConnection kept;
  HttpRequest login{"POST", peer.url("/login"), {{"X-One", "1"}}, std::string("secret-body")};
  // Set on the login alone. The peer answers it with a cookie, which gives the later plain
  // requests something they must not send.
  login.cookies = true;
  HttpRequest plain{"GET", peer.url("/status")};
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(through(login, kept)));
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(through(plain, kept)));
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(through(plain, kept)));
  const auto heads = peer.heads();
  ASSERT_EQ(heads.size(), 3u);
  // Starts at 1 because heads[0] is the login, which may carry all of these.
  for (size_t i = 1; i < heads.size(); ++i) {
    EXPECT_TRUE(heads[i].starts_with("GET /status ")) << heads[i];
    for (const char* gone : {"X-One", "Cookie", "Content-Length", "Content-Type"})
      EXPECT_EQ(heads[i].find(gone), std::string::npos) << gone << " in " << heads[i];
  }
  // The two plain requests shared one connection; the one with a cookie store had its own.
  EXPECT_EQ(peer.connections(), 2);
}

TEST(HttpConnection, NextRequestCarriesNothingOfThePreviousOne) {
  kept_handle_carries_only_connections(
      [](const HttpRequest& r, HttpConnection& kept) { return client(5).perform(r, kept); });
}

TEST(HttpConnection, AwaitedNextRequestCarriesNothingOfThePreviousOne) {
  Runtime rt{2};
  kept_handle_carries_only_connections(
      [&](const HttpRequest& r, HttpConnection& kept) { return testing::send_awaited(rt, client(5), r, kept); });
}

}  // namespace
}  // namespace quorvane
