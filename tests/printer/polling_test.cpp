// Polling tasks and their commands against loopback Moonraker and OctoPrint peers.
#include "commands/printer/printer_commands.h"
#include "commands/printer/printer_polling.h"
#include "commands/printer/status_poll.h"
#include "support/fake_app.h"
#include "support/http_peer.h"
#include "support/run_sync.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace quorvane::printer {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using testing::HttpPeer;
using testing::PeerAnswer;
using testing::SeenRequest;

std::string moonraker_state(const std::string& state) {
  return R"({"result":{"status":{"print_stats":{"state":")" + state + R"("}}}})";
}

// Declared in this order so the runtime (and its tasks) go before the app they emit to.
struct Fixture {
  testing::FakeApp app;
  SharedState state;
  Runtime rt{2};
  CommandContext ctx{app, state, rt};

  json call(boost::asio::awaitable<nlohmann::ordered_json> (*cmd)(CommandContext&, const CommandArgs&),
            json args = json::object()) {
    // Runs the command to its end on the runtime, so its effect on the map is visible as soon as
    // this returns.
    return testing::run_sync(rt, cmd(ctx, CommandArgs(std::move(args))));
  }
  // Counts the tasks registered by the commands. Loops begun with start_loop never enter the map.
  size_t entries() {
    return testing::run_sync(rt, [this]() -> boost::asio::awaitable<size_t> {
      auto p = co_await state.printer_polling->lock();
      co_return p->size();
    }());
  }
  // Starts the loop directly, past the command and its lower bound of 2 s, so tests can poll every
  // few milliseconds and hold the token themselves.
  void start_loop(const std::string& id, const std::string& protocol, const std::string& base, CancellationToken token,
                  std::chrono::milliseconds interval) {
    PollingTask t{&app, id, protocol, base, std::nullopt, interval, token};
    boost::asio::co_spawn(rt.executor(), printer_polling_loop(std::move(t)), boost::asio::detached);
  }
};

bool wait_until(const std::function<bool()>& cond, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (cond()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return cond();
}

TEST(PollingInterval, DefaultAndClamp) {
  // Absent means 30, and anything else is brought into 2 to 600. UINT64_MAX checks that the clamp
  // comes before the conversion to a signed count, where it could turn negative.
  const std::vector<std::pair<std::optional<std::uint64_t>, std::int64_t>> cases = {
      {std::nullopt, 30}, {0, 2}, {1, 2}, {2, 2}, {45, 45}, {600, 600}, {601, 600}, {UINT64_MAX, 600}};
  for (auto [given, secs] : cases) EXPECT_EQ(polling_interval(given).count(), secs);
}

TEST(PollingLoop, StatusChangedOnFirstPollAndOnEveryChangeOnly) {
  Fixture f;
  std::atomic<int> n{0};
  // "standby" and "complete" both map to idle, so six polls hold three distinct runs: idle,
  // printing, paused.
  const std::vector<std::string> states = {"standby", "complete", "printing", "printing", "paused", "paused"};
  HttpPeer peer([&](const SeenRequest&) {
    // Stays on the last state once the list is used up, so polls beyond the sixth add no change.
    int i = std::min<int>(n++, static_cast<int>(states.size()) - 1);
    return PeerAnswer{200, moonraker_state(states[static_cast<size_t>(i)])};
  });
  CancellationToken token;
  f.start_loop("m1", "moonraker", peer.base_url(), token, 20ms);
  ASSERT_TRUE(wait_until([&] { return f.app.events_named("printer://status/m1").size() >= 6; }));
  token.cancel();
  auto changed = f.app.events_named("printer://status-changed/m1");
  ASSERT_EQ(changed.size(), 3u);  // idle (first poll), printing, paused
  EXPECT_EQ(changed[0].payload["status"], "idle");
  EXPECT_EQ(changed[1].payload["status"], "printing");
  EXPECT_EQ(changed[2].payload["status"], "paused");
  // Taken from the full list, since the order between the two event names is lost when they are
  // fetched separately.
  auto all = f.app.events();
  // Each change event follows the status event of the same poll and carries its record.
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].name == "printer://status-changed/m1") {
      ASSERT_GT(i, 0u);
      EXPECT_EQ(all[i - 1].name, "printer://status/m1");
      EXPECT_EQ(all[i - 1].payload, all[i].payload);
    }
  }
}

TEST(PollingLoop, OfflineUnsupportedAndUnknownRecordsRepeatWithOneChange) {
  struct Case {
    const char* protocol;
    std::string base;
    const char* status;
  };
  // A named protocol with an address that doesn't answer is "offline"; an empty protocol or an
  // empty address is "unknown", whatever the other one holds.
  const std::vector<Case> cases = {{"moonraker", "http://127.0.0.1:1", "offline"},
                                   {"prusalink", "http://127.0.0.1:1", "offline"},
                                   {"", "http://127.0.0.1:1", "unknown"},
                                   {"octoprint", "", "unknown"}};
  for (const auto& c : cases) {
    Fixture f;
    CancellationToken token;
    f.start_loop("x", c.protocol, c.base, token, 10ms);
    ASSERT_TRUE(wait_until([&] { return f.app.events_named("printer://status/x").size() >= 4; })) << c.protocol;
    token.cancel();
    for (const auto& e : f.app.events_named("printer://status/x")) EXPECT_EQ(e.payload["status"], c.status);
    // The first poll counts as a change, and the equal records after it do not.
    EXPECT_EQ(f.app.events_named("printer://status-changed/x").size(), 1u) << c.protocol;
  }
}

TEST(PollingLoop, FailedEmitsDoNotStopTheTask) {
  Fixture f;
  f.app.fail_emits(true);
  HttpPeer peer([](const SeenRequest&) { return PeerAnswer{200, moonraker_state("printing")}; });
  CancellationToken token;
  f.start_loop("e", "moonraker", peer.base_url(), token, 10ms);
  // With every emit failing there are no events to wait for, so continued requests at the peer are
  // the sign that the loop is alive.
  ASSERT_TRUE(wait_until([&] { return peer.request_count() >= 3; }));
  token.cancel();
}

TEST(PollingCommands, StopDuringSlowPollLetsItsEventsOutAndNothingAfter) {
  Fixture f;
  std::atomic<bool> job_asked{false};
  // An OctoPrint poll makes two requests. The job answer is held back, which leaves a window in
  // which the poll is half done.
  HttpPeer peer([&](const SeenRequest& r) {
    if (r.target == "/api/job") {
      job_asked = true;
      return PeerAnswer{200, R"({"progress":{"completion":50}})", 1500};
    }
    return PeerAnswer{200, R"({"state":{"flags":{"printing":true}}})"};
  });
  f.call(start_printer_polling,
         {{"printerId", "o1"}, {"protocol", "octoprint"}, {"baseUrl", peer.base_url()}, {"intervalSecs", 2}});
  // Ensures that the stop lands inside the running poll, after its first answer and before its
  // second.
  ASSERT_TRUE(wait_until([&] { return job_asked.load(); }));
  EXPECT_TRUE(f.call(stop_printer_polling, {{"printerId", "o1"}}).is_null());
  // The stop doesn't wait for the poll: the entry is gone while the job answer is still pending.
  EXPECT_EQ(f.entries(), 0u);
  ASSERT_TRUE(wait_until([&] { return f.app.events().size() >= 2; }));
  std::this_thread::sleep_for(2500ms);  // longer than the interval: no further poll may start
  auto events = f.app.events();
  // The interrupted poll finishes and emits its pair of events, with the progress from the late
  // answer. Two requests in all confirm that no second poll began.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "printer://status/o1");
  EXPECT_EQ(events[1].name, "printer://status-changed/o1");
  EXPECT_EQ(events[0].payload["progress"], 50.0);
  EXPECT_EQ(peer.request_count(), 2u);
}

TEST(PollingCommands, SecondStartCancelsTheFirstTask) {
  Fixture f;
  HttpPeer first([](const SeenRequest&) { return PeerAnswer{200, moonraker_state("standby")}; });
  HttpPeer second([](const SeenRequest&) { return PeerAnswer{200, moonraker_state("printing")}; });
  // An interval of 0 is raised to 2 s, so the first task is asleep between polls when the second
  // start comes.
  f.call(start_printer_polling,
         {{"printerId", "same"}, {"protocol", "moonraker"}, {"baseUrl", first.base_url()}, {"intervalSecs", 0}});
  ASSERT_TRUE(wait_until([&] { return f.app.events_named("printer://status/same").size() == 1; }));
  f.call(start_printer_polling,
         {{"printerId", "same"}, {"protocol", "moonraker"}, {"baseUrl", second.base_url()}, {"intervalSecs", 2}});
  EXPECT_EQ(f.entries(), 1u);
  // A second request at the new peer takes a further 2 s interval. Within that time the old task
  // would have polled again had it not been cancelled, so the count of 1 below means something.
  ASSERT_TRUE(wait_until([&] { return second.request_count() >= 2; }, 6s));
  EXPECT_EQ(first.request_count(), 1u);
  // The new task remembers nothing: its first poll announces a change again.
  auto changed = f.app.events_named("printer://status-changed/same");
  // One change from each task. A memory shared by id would also see idle to printing, so what
  // counts is that each task announced its own first poll.
  ASSERT_EQ(changed.size(), 2u);
  EXPECT_EQ(changed[1].payload["status"], "printing");
  f.call(stop_all_printer_polling);
}

TEST(PollingCommands, StopsAnswerNullAndStopAllEmptiesTheMap) {
  Fixture f;
  // Stopping an id that was never started is no error, and neither is stopping everything when
  // nothing runs.
  EXPECT_TRUE(f.call(stop_printer_polling, {{"printerId", "never-started"}}).is_null());
  EXPECT_TRUE(f.call(stop_all_printer_polling).is_null());
  HttpPeer peer([](const SeenRequest&) { return PeerAnswer{200, moonraker_state("standby")}; });
  for (const char* id : {"a", "b"}) {
    EXPECT_TRUE(
        f.call(start_printer_polling, {{"printerId", id}, {"protocol", "moonraker"}, {"baseUrl", peer.base_url()}})
            .is_null());
  }
  EXPECT_EQ(f.entries(), 2u);
  // No interval is given, so the default of 30 s applies and each task makes just its first poll
  // while the test runs. That keeps an exact count of 2 stable.
  ASSERT_TRUE(wait_until([&] { return peer.request_count() == 2; }));
  EXPECT_TRUE(f.call(stop_all_printer_polling).is_null());
  EXPECT_EQ(f.entries(), 0u);
}

TEST(PollingCommands, PollOnceReturnsTheRecordAndEmitsNothing) {
  Fixture f;
  // Without protocol and address there is nothing to ask, and the answer is the same record that
  // unknown_status builds.
  EXPECT_EQ(f.call(poll_printer_once, {{"printerId", "solo"}}), unknown_status("solo"));
  HttpPeer peer([](const SeenRequest&) { return PeerAnswer{200, moonraker_state("paused")}; });
  json r = f.call(poll_printer_once, {{"printerId", "solo"}, {"protocol", "moonraker"}, {"baseUrl", peer.base_url()}});
  EXPECT_EQ(r["status"], "paused");
  // A single poll hands its record to the caller alone: no event goes out and no task is
  // registered.
  EXPECT_TRUE(f.app.events().empty());
  EXPECT_EQ(f.entries(), 0u);
}

}  // namespace
}  // namespace quorvane::printer
