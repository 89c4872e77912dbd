// A printer's connection kept from poll to poll: reused while the printer
// keeps it open, replaced when it goes away, and each poll's failure its own.
#include "commands/printer/printer_polling.h"
#include "commands/printer/status_poll.h"
#include "support/fake_app.h"
#include "support/keep_alive_peer.h"
#include "support/run_sync.h"
#include "support/silent_peer.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace quorvane::printer {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::KeepAlivePeer;
using testing::KeptAnswer;

// The smallest Moonraker answer these polls need to report "printing".
const std::string kPrinting = R"({"result":{"status":{"print_stats":{"state":"printing"}}}})";

// One row is a printer's behaviour and what a series of polls must make of it. The length of
// `statuses` also sets how many polls are made.
struct KeptCase {
  const char* name;
  // Called with the request head and the request's index from 0, so `i == 1` picks the second
  // poll.
  KeepAlivePeer::Script script;
  std::vector<std::string> statuses;  // of the polls in turn
  int connections;                    // the peer accepted
};

void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }

class KeptConnection : public ::testing::TestWithParam<KeptCase> {};

TEST_P(KeptConnection, PollsThroughOneHandle) {
  const KeptCase& c = GetParam();
  KeepAlivePeer peer(c.script);
  Runtime rt{2};
  // Declared outside the loop and handed to each poll, which is what lets a connection outlast the
  // poll that opened it.
  HttpConnection connection;
  std::vector<std::string> statuses;
  for (size_t i = 0; i < c.statuses.size(); ++i) {
    json r = testing::run_sync(rt, poll_printer_status(connection, "p1", "moonraker", peer.base_url(), std::nullopt));
    statuses.push_back(r["status"].get<std::string>());
  }
  EXPECT_EQ(statuses, c.statuses);
  EXPECT_EQ(peer.connections(), c.connections);
  // Comparing heads with polls catches a hidden retry: a request sent twice after a dropped
  // connection would still give the right statuses but one head too many.
  EXPECT_EQ(peer.heads().size(), c.statuses.size());  // one request per poll, none repeated
}

INSTANTIATE_TEST_SUITE_P(
    Printers, KeptConnection,
    ::testing::Values(KeptCase{"KeptOpenByThePrinter",
                               [](const std::string&, int) {
                                 // With the remaining fields left at their defaults the peer keeps
                                 // the connection open, so three polls need one connection.
                                 return KeptAnswer{200, kPrinting};
                               },
                               {"printing", "printing", "printing"},
                               1},
                      // Firmware that ends every connection after its answer, without saying so.
                      KeptCase{"DroppedAfterEveryAnswer",
                               [](const std::string&, int) {
                                 // The last field makes the peer close after answering. Each poll
                                 // must then notice the dead connection and open another, giving
                                 // 3, without reporting the printer offline.
                                 return KeptAnswer{200, kPrinting, "", true};
                               },
                               {"printing", "printing", "printing"},
                               3},
                      KeptCase{"ErrorAnswerBetweenGoodOnes",
                               [](const std::string&, int i) {
                                 // A 503 makes that one poll "offline". The exchange itself was
                                 // complete, so the connection stays usable and the count stays 1.
                                 return i == 1 ? KeptAnswer{503, "{}"} : KeptAnswer{200, kPrinting};
                               },
                               {"printing", "offline", "printing"},
                               1},
                      KeptCase{"ErrorAnswerThenDropped",
                               [](const std::string&, int i) {
                                 // Polls 0 and 1 share the first connection. It closes after the
                                 // 503, and poll 2 opens the second.
                                 return i == 1 ? KeptAnswer{503, "{}", "", true} : KeptAnswer{200, kPrinting};
                               },
                               {"printing", "offline", "printing"},
                               2},
                      KeptCase{"UnreadableBodyOnAKeptConnection",
                               [](const std::string&, int i) {
                                 // The lone brace is broken JSON but a complete HTTP body. The
                                 // poll fails on the content, while the connection is left at a
                                 // clean boundary for the next request.
                                 return i == 0 ? KeptAnswer{200, "{"} : KeptAnswer{200, kPrinting};
                               },
                               {"offline", "printing", "printing"},
                               1}),
    [](const ::testing::TestParamInfo<KeptCase>& i) { return std::string(i.param.name); });

// Shares its suite name with the parameterized class without a clash, because GoogleTest registers
// that one under the prefix "Printers/".
TEST(KeptConnection, OctoPrintPollAsksBothAddressesOnOneConnection) {
  KeepAlivePeer peer([](const std::string& head, int) {
    // The space after the path ends the request target, so a longer path with the same beginning
    // falls through to the job answer.
    if (head.starts_with("GET /api/printer ")) return KeptAnswer{200, R"({"state":{"flags":{"paused":true}}})"};
    return KeptAnswer{200, R"({"job":{"file":{"name":"a.gcode"}},"progress":{"completion":50}})"};
  });
  Runtime rt{2};
  // This overload takes no connection from the caller, so the sharing checked here is between the
  // two requests of a single poll.
  json r = testing::run_sync(rt, poll_printer_status("p2", "octoprint", peer.base_url(), "k"));
  EXPECT_EQ(r["status"], "paused");
  EXPECT_EQ(r["job_name"], "a.gcode");
  EXPECT_EQ(peer.connections(), 1);
  ASSERT_EQ(peer.heads().size(), 2u);
  // The added CRLF lets the key match even as the last header of a head, and the leading one ties
  // the match to the start of a line.
  for (const auto& head : peer.heads())
    EXPECT_NE((head + "\r\n").find("\r\nX-Api-Key: k\r\n"), std::string::npos) << head;
}

// Each polling task keeps its own connection: two printers on one peer give
// two connections however many polls they make, and stopping one leaves the
// other polling.
TEST(KeptConnection, EachPollingTaskKeepsItsOwnConnection) {
  testing::FakeApp app;
  KeepAlivePeer peer([](const std::string&, int) { return KeptAnswer{200, kPrinting}; });
  Runtime rt{2};
  CancellationToken first, second;
  for (auto [id, token] : {std::pair{"a", first}, std::pair{"b", second}}) {
    // The task gets a copy of the token, and the test cancels through the original. The app is
    // passed as a pointer and must outlive the task.
    PollingTask t{&app, id, "moonraker", peer.base_url(), std::nullopt, 20ms, token};
    boost::asio::co_spawn(rt.executor(), printer_polling_loop(std::move(t)), boost::asio::detached);
  }
  auto polls_of = [&](const char* id) { return app.events_named(std::string("printer://status/") + id).size(); };
  auto wait_for = [&](const char* id, size_t n) {
    // At most 1000 sleeps of 10 ms, so about 10 s before giving up.
    for (int i = 0; i < 1000 && polls_of(id) < n; ++i) std::this_thread::sleep_for(10ms);
    return polls_of(id) >= n;
  };
  ASSERT_TRUE(wait_for("a", 5));
  ASSERT_TRUE(wait_for("b", 5));
  EXPECT_EQ(peer.connections(), 2);
  first.cancel();
  const size_t b_then = polls_of("b");
  // Three more events after the count taken at the cancel show that b goes on; the connection
  // count below shows that it did so without reconnecting.
  ASSERT_TRUE(wait_for("b", b_then + 3));
  EXPECT_EQ(peer.connections(), 2);
  second.cancel();
  // The detached loops hold a pointer to the app, so the runtime is stopped while the app still
  // exists.
  rt.stop();
}

// Printers that accept the request and never answer cost their own time-out
// and nothing else: with more of them than the runtime has threads, an
// answering printer's poll still ends while every one of them still waits.
TEST(KeptConnection, HungPrintersHoldUpNoOther) {
  constexpr int kHung = 8;
  std::vector<std::unique_ptr<testing::SilentPeer>> hung;
  for (int i = 0; i < kHung; ++i) hung.push_back(std::make_unique<testing::SilentPeer>());
  KeepAlivePeer answering([](const std::string&, int) { return KeptAnswer{200, kPrinting}; });
  // With a single thread, one poll that blocked instead of suspending would stop the answering
  // printer's poll as well.
  Runtime rt{1};
  std::atomic<int> hung_done{0};
  std::vector<std::future<json>> hung_polls;
  for (auto& peer : hung) {
    // co_spawn keeps the lambda until its coroutine ends, so the captured base address stays valid
    // across the suspension.
    hung_polls.push_back(boost::asio::co_spawn(
        rt.executor(),
        [base = "http://127.0.0.1:" + std::to_string(peer->peer.port()), &hung_done]() -> boost::asio::awaitable<json> {
          // Named: the poll keeps references to its arguments until it ends.
          const std::string id = "hung";
          const std::optional<std::string> protocol = "moonraker", base_url = base, key;
          auto polling = poll_printer_status(id, protocol, base_url, key);
          json r = co_await std::move(polling);
          ++hung_done;
          co_return r;
        },
        boost::asio::use_future));
  }
  // The good poll starts once every hung printer has received its request, so all eight are truly
  // waiting by then.
  for (auto& peer : hung) ASSERT_TRUE(testing::SilentPeer::wait_for(peer->asked));
  json good = testing::run_sync(rt, poll_printer_status("good", "moonraker", answering.base_url(), std::nullopt));
  EXPECT_EQ(good["status"], "printing");
  // Must be read before the futures are collected: zero proves that the good poll finished ahead
  // of every time-out.
  EXPECT_EQ(hung_done.load(), 0);
  // get() blocks until the poll has timed out. The result is an ordinary "offline" record, not an
  // exception.
  for (auto& f : hung_polls) EXPECT_EQ(f.get()["status"], "offline");
}

}  // namespace
}  // namespace quorvane::printer
