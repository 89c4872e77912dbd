// The awaited request through a kept connection gives what the blocking one
// gives, case for case, and can be cancelled while it waits.
#include "lib/http_client.h"
#include "lib/runtime.h"
#include "support/keep_alive_peer.h"
#include "support/raw_peer.h"
#include "support/send_awaited.h"
#include "support/silent_peer.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <functional>

namespace quorvane {
namespace {

using testing::RawPeer;

// std::get throws if no client could be built, so a failed set-up shows at once.
HttpClient client(std::uint64_t seconds) { return std::get<HttpClient>(http_client_with_timeout(seconds)); }

using testing::awaited;
HttpOutcome send_on(Runtime& rt, const HttpClient& c, const HttpRequest& r, HttpConnection& kept) {
  return testing::send_awaited(rt, c, r, kept);
}

// Reads the request before it replies. Closing a socket that still has unread input can reset the
// connection, and the client could then lose the reply.
void answer(int fd, const std::string& reply) {
  char buf[4096];
  (void)::recv(fd, buf, sizeof buf, 0);
  (void)::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
}

// One scripted peer and the outcome expected from it. shape may be null, which leaves the plain
// GET as it is; check runs twice, once for each way of sending, so it must not keep state between
// runs.
struct OutcomeCase {
  const char* name;
  RawPeer::Handler peer;
  std::function<void(HttpRequest&)> shape;  // applied to a GET of the peer's "/x"
  std::function<void(const HttpOutcome&)> check;
};

// GoogleTest finds this by argument lookup and uses it when it reports a parameter; without it the
// struct would be printed as raw bytes.
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

// Lets a check read failure fields without testing the variant first. An answer gives the static
// placeholder, whose message then shows up in the report. Otherwise the reference points into out
// and is valid only as long as out is.
const HttpFailure& failure(const HttpOutcome& out) {
  static const HttpFailure none{"<an answer, not a failure>"};
  const auto* f = std::get_if<HttpFailure>(&out);
  return f != nullptr ? *f : none;
}

class AwaitedLikeBlocking : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(AwaitedLikeBlocking, SameOutcome) {
  const OutcomeCase& c = GetParam();
  Runtime rt{2};
  // Each round makes its own peer, request and connection, so the awaited round cannot reuse a
  // connection that the blocking one left open.
  for (const bool through_multi : {false, true}) {
    SCOPED_TRACE(through_multi ? "awaited" : "blocking");
    RawPeer peer(c.peer);
    HttpRequest request{"GET", peer.url("/x")};
    // An empty std::function throws when called, hence the test for the cases that pass nullptr.
    if (c.shape) c.shape(request);
    HttpConnection connection;
    const HttpClient one_second = client(1);
    // Both ways get the same client with a 1 s limit, which is what ends the case whose peer stays
    // silent for up to 5 s.
    c.check(through_multi ? send_on(rt, one_second, request, connection) : one_second.perform(request, connection));
  }
}

// Each case pairs a peer with the outcome it must lead to. The last argument names the tests after
// the cases, so a case name must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, AwaitedLikeBlocking,
    ::testing::Values(
        OutcomeCase{"Answered",
                    [](int fd, const std::atomic<bool>&) {
                      answer(fd, "HTTP/1.1 201 Created\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhello");
                    },
                    nullptr,
                    [](const HttpOutcome& out) {
                      const auto* r = std::get_if<HttpResponse>(&out);
                      // A fatal assertion needs a function that returns void, and it leaves just
                      // this lambda. It must come before r is used.
                      ASSERT_NE(r, nullptr) << failure(out).message;
                      EXPECT_EQ(r->status, 201);
                      EXPECT_EQ(r->body, "hello");
                      EXPECT_EQ(r->header("content-type"), "text/plain");
                    }},
        OutcomeCase{"NeverAnswered", [](int, const std::atomic<bool>& stop) { RawPeer::idle(stop, 5000); }, nullptr,
                    [](const HttpOutcome& out) {
                      EXPECT_TRUE(failure(out).timed_out);
                      // The exact text is part of what is checked, so both ways must word a
                      // time-out alike.
                      EXPECT_EQ(failure(out).message, "operation timed out");
                    }},
        OutcomeCase{"BodyOverTheBound",
                    [](int fd, const std::atomic<bool>&) {
                      // The body has 10 bytes and the request allows 4, so the transfer must end
                      // as too large instead of handing over a cut body.
                      answer(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789");
                    },
                    [](HttpRequest& r) { r.max_body_bytes = 4; },
                    [](const HttpOutcome& out) { EXPECT_TRUE(failure(out).body_too_large); }},
        OutcomeCase{"StoppedByTheCaller",
                    [](int fd, const std::atomic<bool>&) {
                      answer(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n0123456789");
                    },
                    [](HttpRequest& r) { r.on_chunk = [](std::string_view) { return false; }; },
                    [](const HttpOutcome& out) {
                      // A chunk callback that returns false ends the request with the same flag as
                      // a cancelled await.
                      EXPECT_TRUE(failure(out).aborted);
                      EXPECT_EQ(failure(out).message, "request aborted");
                    }},
        OutcomeCase{"LineBreakInAHeader",
                    [](int, const std::atomic<bool>&) { ADD_FAILURE() << "a connection was made"; },
                    [](HttpRequest& r) { r.headers.emplace_back("X-Evil", "a\r\nHost: other"); },
                    [](const HttpOutcome& out) {
                      EXPECT_NE(failure(out).message.find("line breaks"), std::string::npos) << failure(out).message;
                    }}),
    [](const ::testing::TestParamInfo<OutcomeCase>& i) { return std::string(i.param.name); });

TEST(AwaitedRequest, RefusedConnectionFailsAtOnceAndTheConnectionStillServes) {
  // listen_on writes the port it got into this variable. Closing the socket straight away leaves a
  // port that refuses connections.
  int port = 0;
  ::close(RawPeer::listen_on(INADDR_LOOPBACK, 1, port));
  testing::KeepAlivePeer peer([](const std::string&, int) { return testing::KeptAnswer{200, "{}"}; });
  Runtime rt{2};
  HttpConnection connection;
  const HttpRequest refused{"GET", "http://127.0.0.1:" + std::to_string(port) + "/"};
  const HttpOutcome out = send_on(rt, client(5), refused, connection);
  // The refusal has to be reported as such, not as a time-out, although the client has a limit of
  // 5 s.
  EXPECT_FALSE(failure(out).timed_out);
  EXPECT_FALSE(failure(out).message.empty());
  const HttpRequest good{"GET", peer.url("/")};
  // Uses the same connection object as the refused request: a failure must not leave it unusable
  // for another peer.
  EXPECT_TRUE(std::holds_alternative<HttpResponse>(send_on(rt, client(5), good, connection)));
}

// Cancelling the await ends the request as aborted long before its time-out,
// and the peer sees the connection closed.
TEST(AwaitedRequest, CancelledWhileWaitingEndsAbortedAndHangsUp) {
  testing::SilentPeer silent;
  Runtime rt{2};
  HttpConnection connection;
  const HttpRequest request{"GET", silent.peer.url("/")};
  boost::asio::cancellation_signal signal;
  // The slot travels with the completion token, and co_spawn hands its cancellation on to the
  // coroutine. The signal, the request and the connection are declared before this and outlive the
  // wait on the future.
  auto result = boost::asio::co_spawn(rt.executor(), awaited(client(60), request, connection),
                                      boost::asio::bind_cancellation_slot(signal.slot(), boost::asio::use_future));
  // Waits until the peer has the request. An earlier signal could arrive before the transfer began
  // and would test something else.
  ASSERT_TRUE(testing::SilentPeer::wait_for(silent.asked));
  // A cancellation_signal is not thread-safe, so the emit is posted to the runtime's executor
  // instead of being called on the test thread.
  boost::asio::post(rt.executor(), [&] { signal.emit(boost::asio::cancellation_type::terminal); });
  // Cancellation comes back as an ordinary failure value. If the coroutine ended with an exception
  // instead, get() would throw it here.
  const HttpOutcome out = result.get();
  EXPECT_TRUE(failure(out).aborted);
  EXPECT_FALSE(failure(out).timed_out);
  EXPECT_TRUE(testing::SilentPeer::wait_for(silent.hung_up));
}

// Letting the connection go closes what it kept, at once.
TEST(AwaitedRequest, ReleaseClosesTheKeptConnection) {
  testing::KeepAlivePeer peer([](const std::string&, int) { return testing::KeptAnswer{200, "{}"}; });
  Runtime rt{2};
  HttpConnection connection;
  const HttpRequest request{"GET", peer.url("/")};
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(std::holds_alternative<HttpResponse>(send_on(rt, client(5), request, connection)));
  EXPECT_EQ(peer.connections(), 1);
  connection.release();
  // The peer notices the closing on its own time, so this polls in steps of 10 ms for up to 5 s.
  for (int i = 0; i < 500 && peer.hangups() == 0; ++i) ::usleep(10000);
  EXPECT_EQ(peer.hangups(), 1);
  ASSERT_TRUE(std::holds_alternative<HttpResponse>(send_on(rt, client(5), request, connection)));
  // The count goes from 1 to 2: after release() the object still works, but it has to open a new
  // connection.
  EXPECT_EQ(peer.connections(), 2);
}

// A runtime that ends while a request waits ends the request with it: the
// connection closes, and the next runtime's requests are sound.
TEST(AwaitedRequest, EndingTheRuntimeMidRequestClosesItsConnection) {
  // Both peers and the request are declared outside the inner block, since they must outlive the
  // runtime that ends with it.
  testing::SilentPeer silent;
  testing::KeepAlivePeer answering([](const std::string&, int) { return testing::KeptAnswer{200, "{}"}; });
  const HttpRequest waiting{"GET", silent.peer.url("/")};
  {
    Runtime rt{2};
    // The lambda is passed uncalled. co_spawn keeps the closure for as long as the coroutine runs;
    // calling it here would leave the coroutine with a dangling capture.
    boost::asio::co_spawn(
        rt.executor(),
        [&waiting]() -> boost::asio::awaitable<void> {
          // Lives in the coroutine's frame, so it goes when the runtime destroys the suspended
          // coroutine.
          HttpConnection own;
          auto sending = client(60).send(waiting, own);
          (void)co_await std::move(sending);
        },
        boost::asio::detached);
    // Must stay inside the block: without this wait the runtime could end before the request had
    // gone out.
    ASSERT_TRUE(testing::SilentPeer::wait_for(silent.asked));
  }
  EXPECT_TRUE(testing::SilentPeer::wait_for(silent.hung_up));
  Runtime next{2};
  HttpConnection connection;
  const HttpRequest good{"GET", answering.url("/")};
  EXPECT_TRUE(std::holds_alternative<HttpResponse>(send_on(next, client(5), good, connection)));
}

}  // namespace
}  // namespace quorvane
