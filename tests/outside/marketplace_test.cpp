/*
 * Runs the marketplace commands and the retrying proxy against loopback peers, then checks both
 * the returned JSON and the raw requests the peers recorded. The fixture drives every coroutine on
 * one runtime and mostly blocks until it ends, so a test can read the peer's record straight after
 * a call. Proxy calls share the rate limiter held in the fixture's state, which is what makes the
 * spacing between calls visible to the last test. Timing checks lean on lower bounds, since a slow
 * machine can only lengthen a wait.
 */
#include "commands/marketplace/marketplace_commands.h"
#include "commands/marketplace/marketplace_proxy.h"
#include "lib/command_error.h"
#include "scripted_peer.h"
#include "support/fake_app.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <future>

namespace quorvane::marketplace {
namespace {

using nlohmann::json;
using testing::ScriptedPeer;
using Clock = std::chrono::steady_clock;

class Marketplace : public ::testing::Test {
 protected:
  testing::FakeApp app;
  SharedState state;
  Runtime rt{4};
  // Built from the three members above, so it has to stay declared after them.
  CommandContext ctx{app, state, rt};

  template <class Body>
  nlohmann::ordered_json call(Body body, json args) {
    // Kept in a local until run_sync returns, so a coroutine that refers to the arguments never
    // outlives them.
    CommandArgs a(std::move(args));
    return testing::run_sync(rt, body(ctx, a));
  }
  // Blocks until the reply is in, which lets callers pass a temporary request and the default
  // options.
  json proxy(const ProxyRequest& r, const ProxyOptions& o = fast()) {
    return testing::run_sync(rt, proxy_request(*state.marketplace_rate_limit, rt.blocking_pool(), r, o));
  }
  static ProxyOptions fast() {
    ProxyOptions o;
    // Two failed attempts wait 1 + 2 units, here 20 + 40 = 60 ms.
    o.backoff_unit = std::chrono::milliseconds(20);
    return o;
  }
};

TEST_F(Marketplace, FormPostsHeadersAndBodies) {
  // The only scripted reply repeats, so all four posts below get the same 400.
  ScriptedPeer peer({ScriptedPeer::reply(400, R"({"error":"invalid_grant"})")});
  auto r = call(&ebay_post, {{"url", peer.url("/token?x=1")}, {"authHeader", "Basic abc"}, {"body", "a=1&b=2"}});
  // An error status is returned as a value, not thrown, and the peer's JSON stays a string with
  // its quotes escaped.
  EXPECT_EQ(r.dump(), R"({"status":400,"body":"{\"error\":\"invalid_grant\"}"})");
  call(&etsy_post, {{"url", peer.url("/t")}, {"authHeader", nullptr}});
  // An empty body still counts as a body: unlike the call above, which has none, it sends a
  // Content-Type.
  call(&etsy_post, {{"url", peer.url("/t")}, {"authHeader", "Bearer z"}, {"body", ""}});
  // Without a body this command still sends the form Content-Type and a zero length.
  call(&allegro_post, {{"url", peer.url("/auth?client_id=c")}, {"authHeader", "Basic q"}});
  auto seen = peer.seen();
  // Stops the test here on a wrong count, because the lines below index into the record.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_NE(seen[0].head.find("Authorization: Basic abc"), std::string::npos);
  EXPECT_NE(seen[0].head.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
  EXPECT_EQ(seen[0].body, "a=1&b=2");
  EXPECT_EQ(seen[1].head.find("Authorization"), std::string::npos);
  EXPECT_EQ(seen[1].head.find("Content-Type"), std::string::npos);
  EXPECT_NE(seen[2].head.find("Authorization: Bearer z"), std::string::npos);
  EXPECT_NE(seen[2].head.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
  EXPECT_NE(seen[3].head.find("Content-Length: 0"), std::string::npos);
  EXPECT_NE(seen[3].head.find("Content-Type: application/x-www-form-urlencoded"), std::string::npos);
}

TEST_F(Marketplace, CookiesStayWithinOneCall) {
  // The first reply sets a cookie and redirects; the redirect carries it, the next call does not.
  ScriptedPeer peer({"HTTP/1.1 302 Found\r\nSet-Cookie: s=1; Path=/\r\nLocation: /next\r\nContent-Length: 0\r\n\r\n",
                     ScriptedPeer::reply(200, "ok")});
  call(&etsy_post, {{"url", peer.url("/start")}});
  call(&etsy_post, {{"url", peer.url("/again")}});
  auto seen = peer.seen();
  // Two requests come from the first call (start and redirect) and one from the second.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_NE(seen[1].head.find("Cookie: s=1"), std::string::npos) << seen[1].head;
  EXPECT_EQ(seen[2].head.find("Cookie:"), std::string::npos) << seen[2].head;
}

TEST_F(Marketplace, SyncAnswersTheZeroCountRecord) {
  // The extra key "x" is accepted and leaves no trace in the answer.
  EXPECT_EQ(call(&sync_marketplace, {{"platform", "allegro"}, {"x", 1}}).dump(),
            R"({"errors":0,"platform":"allegro","synced":0})");
}

TEST_F(Marketplace, ProxyRetriesOnRateLimitsAndServerErrors) {
  ScriptedPeer peer({ScriptedPeer::reply(503, "a"), ScriptedPeer::reply(503, "b"), ScriptedPeer::reply(200, "done")});
  auto start = Clock::now();
  // The method is given in lower case on purpose: any casing of a supported method is accepted, as
  // with "Delete" below.
  json r = proxy({"ebay", "get", peer.url("/x"), {{"X-A", "1"}}, std::nullopt});
  EXPECT_EQ(r, json::parse(R"({"attempts":3,"body":"done","status":200})"));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(60));  // waits of 1 and 2 units
  EXPECT_NE(peer.seen()[0].head.find("X-A: 1"), std::string::npos);

  ScriptedPeer limited({ScriptedPeer::reply(429, "slow down")});
  // When a reply did arrive, running out of attempts returns the last one. Comparing the whole
  // object also proves that no "exhausted" key is added.
  EXPECT_EQ(proxy({"etsy", "POST", limited.url(), {}, std::string("")}),
            json::parse(R"({"attempts":3,"body":"slow down","status":429})"));
  ScriptedPeer refused({ScriptedPeer::reply(404, "nf")});
  // A 404 is final, so one attempt is made.
  EXPECT_EQ(proxy({"etsy", "Delete", refused.url(), {}, std::nullopt})["attempts"], 1);
}

TEST_F(Marketplace, ProxyExhaustedOnlyWithoutAnyReply) {
  json r = proxy({"allegro", "GET", "http://127.0.0.1:1/", {}, std::nullopt});
  EXPECT_EQ(r["attempts"], 3);
  EXPECT_EQ(r["exhausted"], true);
  EXPECT_EQ(r["status"], 0);
  // A header with a line break never leaves: three failures without a reply.
  ScriptedPeer peer({ScriptedPeer::reply(200, "x")});
  json bad = proxy({"allegro", "GET", peer.url(), {{"X-Evil", "a\r\nb"}}, std::nullopt});
  EXPECT_EQ(bad["exhausted"], true);
  EXPECT_TRUE(peer.seen().empty());
}

TEST_F(Marketplace, UnsupportedMethodFailsNamingItUpperCased) {
  try {
    proxy({"allegro", "head", "http://127.0.0.1:1/", {}, std::nullopt});
    // Reached only if nothing was thrown; the error itself travels through the future's get() in
    // run_sync.
    FAIL();
  } catch (const CommandError& e) { EXPECT_STREQ(e.what(), "Unsupported HTTP method: HEAD"); }
}

TEST_F(Marketplace, SpacingPerPlatformHoldsForCallsWaitingSideBySide) {
  ScriptedPeer peer({ScriptedPeer::reply(200, "x")});
  const auto start = Clock::now();
  // Requests and options are named locals because the spawned calls go on running after the loop
  // that starts them.
  const std::vector<ProxyRequest> requests(6, ProxyRequest{"ebay", "GET", peer.url(), {}, std::nullopt});
  const ProxyOptions options = fast();
  std::vector<std::future<json>> calls;
  for (const auto& request : requests) {
    // Starts the call without waiting for it, so all six compete for slots at once.
    calls.push_back(boost::asio::co_spawn(
        rt.executor(), proxy_request(*state.marketplace_rate_limit, rt.blocking_pool(), request, options),
        boost::asio::use_future));
  }
  // Another platform does not queue behind "ebay": behind it, its slot would come after all six, 6 x 250 ms
  // after the start. The bound leaves a busy machine a second for the call itself.
  proxy({"Ebay", "GET", peer.url(), {}, std::nullopt});
  // "Ebay" differs from "ebay" only in case, yet it has a queue of its own.
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(5 * 250));
  // Waits for each call and rethrows its failure, if any.
  for (auto& f : calls) f.get();
  // Six calls of one platform need five spacings between them.
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(5 * 250 - 20));
}

}  // namespace
}  // namespace quorvane::marketplace
