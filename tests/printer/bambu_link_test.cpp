// The Bambu Lab link against a real mosquitto broker with a TLS listener.
#include "commands/printer/bambu_link.h"
#include "commands/printer/mqtt/printer_tls.h"
#include "commands/printer/printer_commands.h"
#include "lib/command_error.h"
#include "support/fake_app.h"
#include "support/mosquitto_broker.h"
#include "support/raw_peer.h"
#include "support/run_sync.h"

#include <gtest/gtest.h>

#include <thread>

namespace quorvane::printer {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr const char* kSerial = "01S00C123456789";
// Spelled out instead of built from kSerial, so the two must be changed together or the tests
// publish where the link does not listen.
const std::string kTopic = "device/01S00C123456789/report";

// Records every back-off delay the link asks for and waits a hundredth of it.
struct BackoffRecorder {
  // The back-off callback appends from a runtime thread while the test thread reads, hence the
  // lock on both sides.
  std::mutex m;
  std::vector<std::int64_t> waits;
  std::vector<std::int64_t> snapshot() {
    std::lock_guard lk(m);
    return waits;
  }
};

// Each test gets its own broker, app, state and runtime. Tests start links through the real
// commands, publish through the broker's plain port, and judge the link by the events the fake app
// collected and the delays the recorder noted.
class BambuLink : public ::testing::Test {
 protected:
  // The environment has to be in place before the first connect, since it carries the port and the
  // timing the link uses.
  void SetUp() override { use_port(broker_.tls_port()); }
  void TearDown() override {
    (void)call(stop_links);
    // Links are cancelled first. The link settings and the certificate pins live outside the
    // fixture, so they are reset here; a pin left behind could make the next test's broker look
    // like a changed printer.
    set_link_env_for_tests(std::nullopt);
    mqtt::forget_certificate_pins();
  }

  void use_port(std::uint16_t port, std::chrono::milliseconds connect_timeout = 5000ms) {
    LinkEnv env;
    env.port = port;
    env.connect_timeout = connect_timeout;
    // The callback holds a shared pointer of its own, so the recorder lives as long as any copy of
    // the callback does.
    auto rec = recorder_;
    env.backoff_wait = [rec](std::chrono::seconds d, const CancellationToken& token) {
      {
        // The inner scope releases the lock before the sleep; otherwise snapshot() would block for
        // the whole wait.
        std::lock_guard lk(rec->m);
        rec->waits.push_back(d.count());
      }
      // A delay of 1 s becomes 10 ms and one of 60 s becomes 600 ms. Sleeping through the token
      // lets a cancel reach a link that is backing off.
      return token.sleep_for(std::chrono::duration_cast<std::chrono::milliseconds>(d) / 100);
    };
    set_link_env_for_tests(env);
  }

  // Has the signature of a command so that call() can run it. It works on every entry whatever its
  // id, and unlike the disconnect command it does not fail when there is none.
  static boost::asio::awaitable<nlohmann::ordered_json> stop_links(CommandContext& ctx, const CommandArgs&) {
    auto links = co_await ctx.state.mqtt_connections->lock();
    for (auto& [id, token] : *links) token.cancel();
    links->clear();
    co_return nullptr;
  }

  json call(boost::asio::awaitable<nlohmann::ordered_json> (*cmd)(CommandContext&, const CommandArgs&),
            json args = json::object()) {
    // The CommandArgs temporary lasts until the end of this full expression, thus until run_sync
    // returns, so the coroutine may keep its reference to it.
    return testing::run_sync(rt_, cmd(ctx_, CommandArgs(std::move(args))));
  }
  // Null means that the command accepted the link, not that the broker did: a wrong access code
  // passes here too and shows up later as disconnect events.
  void connect(const std::string& id, const std::string& code) {
    EXPECT_TRUE(
        call(connect_bambu_mqtt, {{"printerId", id}, {"host", "127.0.0.1"}, {"serial", kSerial}, {"accessCode", code}})
            .is_null());
  }
  size_t links() {
    // The lambda's captures live in the lambda object, not in the coroutine. The object survives
    // here because run_sync finishes within the same expression.
    return testing::run_sync(rt_, [this]() -> boost::asio::awaitable<size_t> {
      auto l = co_await state_.mqtt_connections->lock();
      co_return l->size();
    }());
  }
  std::vector<testing::FakeApp::Event> statuses(const std::string& id) {
    return app_.events_named("printer://bambu-status/" + id);
  }
  // The reports the test published itself: probes are left out, since one sent
  // while the link was still subscribing may arrive after the test moved on.
  std::vector<testing::FakeApp::Event> reports(const std::string& id) {
    std::vector<testing::FakeApp::Event> own;
    for (auto& e : statuses(id))
      if (!e.payload.is_string() || !e.payload.get<std::string>().starts_with("probe-")) own.push_back(std::move(e));
    return own;
  }
  std::vector<testing::FakeApp::Event> disconnects(const std::string& id) {
    return app_.events_named("printer://bambu-disconnect/" + id);
  }
  // Publishes a probe until the link forwards it: the subscription is then active.
  bool wait_subscribed(const std::string& id, testing::Publisher& pub, std::chrono::seconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // A new number per call keeps a probe forwarded by an earlier link or connection from passing
    // as proof of the present one.
    const std::string probe = "probe-" + std::to_string(++probes_);
    while (std::chrono::steady_clock::now() < end) {
      // Published again on each round, because a message sent before the subscription is active
      // would not reach the link.
      pub.publish(kTopic, probe);
      std::this_thread::sleep_for(50ms);
      for (const auto& e : statuses(id))
        if (e.payload == probe) return true;
    }
    return false;
  }
  bool wait_for(const std::function<bool()>& cond, std::chrono::seconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (cond()) return true;
      std::this_thread::sleep_for(10ms);
    }
    // One last look after the deadline, so a condition that came true during the final sleep still
    // counts.
    return cond();
  }

  // Members are destroyed in reverse order: the context and the runtime go before the state and
  // the app that link tasks use, and the broker goes last.
  testing::MosquittoBroker broker_;
  std::shared_ptr<BackoffRecorder> recorder_ = std::make_shared<BackoffRecorder>();
  testing::FakeApp app_;
  SharedState state_;
  Runtime rt_{2};
  CommandContext ctx_{app_, state_, rt_};
  int probes_ = 0;
};

TEST_F(BambuLink, ReportsArriveAsTextAndDisconnectStopsThem) {
  testing::Publisher pub(broker_.plain_port(), broker_.access_code());
  connect("b1", broker_.access_code());
  ASSERT_TRUE(wait_subscribed("b1", pub));

  const std::string valid = R"({"print":{"gcode_state":"RUNNING","mc_percent":42,"note":"zażółć"}})";
  ASSERT_TRUE(pub.publish(kTopic, valid));
  // The payload is 8 bytes with one invalid byte in the middle. It arrives with U+FFFD in that
  // place, so the rest of the report is not lost.
  ASSERT_TRUE(pub.publish(kTopic, std::string("bad\xFFtext", 8)));
  ASSERT_TRUE(pub.publish("device/OTHER/report", "not ours"));
  ASSERT_TRUE(wait_for([&] { return reports("b1").size() >= 2; }));
  // Gives the message for the other topic time to arrive wrongly before the count is taken.
  std::this_thread::sleep_for(200ms);
  auto got = reports("b1");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].payload, valid);  // byte for byte, as a JSON string
  EXPECT_EQ(got[1].payload, "bad\xEF\xBF\xBDtext");
  EXPECT_TRUE(disconnects("b1").empty());

  EXPECT_TRUE(call(disconnect_bambu_mqtt, {{"printerId", "b1"}}).is_null());
  EXPECT_EQ(links(), 0u);
  try {
    call(disconnect_bambu_mqtt, {{"printerId", "b1"}});
    ADD_FAILURE() << "a second disconnect must fail";
  } catch (const CommandError& e) { EXPECT_STREQ(e.what(), "No active MQTT connection for printer_id: b1"); }
  ASSERT_TRUE(pub.publish(kTopic, "after"));
  // Silence has no event to wait for, so the test allows a fixed time for a stray report.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(reports("b1").size(), 2u);
  EXPECT_TRUE(disconnects("b1").empty());  // an ordered end is no disconnect event
}

TEST_F(BambuLink, WrongAccessCodeGivesOneDisconnectPerAttemptWithDoublingBackoff) {
  connect("b2", "wrong-code");
  // An attempt emits its event first and then waits. Nine events therefore mean that at least
  // eight delays are recorded, enough for the whole expected series.
  ASSERT_TRUE(wait_for([&] { return disconnects("b2").size() >= 9; }, 20s));
  call(disconnect_bambu_mqtt, {{"printerId", "b2"}});
  std::this_thread::sleep_for(100ms);
  auto events = disconnects("b2");
  auto waits = recorder_->snapshot();
  // The disconnect can fall between an event and its wait, which leaves at most one event more
  // than waits.
  EXPECT_TRUE(events.size() == waits.size() || events.size() == waits.size() + 1)
      << events.size() << " events, " << waits.size() << " waits";
  // Doubling stops at a ceiling: after 32 comes 60 rather than 64, and it stays there. At a
  // hundredth of the time, the series takes 1.83 s.
  const std::vector<std::int64_t> expected = {1, 2, 4, 8, 16, 32, 60, 60};
  ASSERT_GE(waits.size(), expected.size());
  EXPECT_EQ(std::vector<std::int64_t>(waits.begin(), waits.begin() + 8), expected);
  for (const auto& e : events) EXPECT_EQ(e.payload, "Connection refused: not authorized") << e.payload.dump();
  EXPECT_TRUE(statuses("b2").empty());
}

TEST_F(BambuLink, BrokerRestartReconnectsWithBackoffThatResetsOnSuccess) {
  // Held by pointer so that it can be closed before the broker it is connected to stops.
  testing::Publisher* pub = new testing::Publisher(broker_.plain_port(), broker_.access_code());
  connect("b3", broker_.access_code());
  ASSERT_TRUE(wait_subscribed("b3", *pub));
  delete pub;

  broker_.stop();
  ASSERT_TRUE(wait_for([&] { return recorder_->snapshot().size() >= 4; }, 20s));
  broker_.start();
  testing::Publisher again(broker_.plain_port(), broker_.access_code());
  // The probe must come through the link's own reconnection. No second connect command is given.
  ASSERT_TRUE(wait_subscribed("b3", again, 20s));
  auto waits = recorder_->snapshot();
  ASSERT_GE(waits.size(), 4u);
  EXPECT_EQ(std::vector<std::int64_t>(waits.begin(), waits.begin() + 4), (std::vector<std::int64_t>{1, 2, 4, 8}));
  const size_t before = waits.size();
  // One disconnect event per failed attempt: the break itself, then each refused reconnect.
  EXPECT_EQ(disconnects("b3").size(), before);

  broker_.stop();  // after a good connection the series starts again at 1 s
  ASSERT_TRUE(wait_for([&] { return recorder_->snapshot().size() > before; }, 20s));
  // Index `before` is the first delay recorded after the second stop. Without a reset on success
  // it would carry on the old series, with 16 or more.
  EXPECT_EQ(recorder_->snapshot()[before], 1);
  broker_.start();
}

TEST_F(BambuLink, OversizePublishIsAConnectionErrorAndTheLinkComesBack) {
  testing::Publisher pub(broker_.plain_port(), broker_.access_code());
  connect("b4", broker_.access_code());
  ASSERT_TRUE(wait_subscribed("b4", pub));
  // The limit applies to the whole packet, not to the payload alone, so this size stays under
  // 10,240 with room for the header and topic.
  const std::string fits(10000, 'a');  // 10,036 bytes with its header and topic
  ASSERT_TRUE(pub.publish(kTopic, fits));
  ASSERT_TRUE(wait_for([&] { return !reports("b4").empty() && reports("b4").back().payload == fits; }));
  ASSERT_TRUE(pub.publish(kTopic, std::string(20000, 'b')));
  ASSERT_TRUE(wait_for([&] { return !disconnects("b4").empty(); }));
  EXPECT_NE(disconnects("b4")[0].payload.get<std::string>().find("exceeds the limit of 10240 bytes"),
            std::string::npos);
  // A fresh probe proves a new subscription, made by the link itself after the error.
  ASSERT_TRUE(wait_subscribed("b4", pub));
  for (const auto& e : statuses("b4")) EXPECT_LE(e.payload.get<std::string>().size(), 10000u);
}

// Connecting an id that is already linked replaces the link: the map still holds one entry, and
// the old link ends without a disconnect event.
TEST_F(BambuLink, SecondConnectWaitsAndReplacesTheFirstLink) {
  testing::Publisher pub(broker_.plain_port(), broker_.access_code());
  connect("b5", broker_.access_code());
  ASSERT_TRUE(wait_subscribed("b5", pub));
  const auto start = std::chrono::steady_clock::now();
  connect("b5", broker_.access_code());
  // The command itself takes this time, so a caller sees at least 100 ms before the second connect
  // returns.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
  EXPECT_EQ(links(), 1u);
  ASSERT_TRUE(wait_subscribed("b5", pub));
  ASSERT_TRUE(pub.publish(kTopic, "once"));
  std::this_thread::sleep_for(300ms);
  size_t seen = 0;
  // Two live subscriptions would each forward the message, so a count of 2 would reveal that the
  // first link is still running.
  for (const auto& e : statuses("b5")) seen += e.payload == "once" ? 1 : 0;
  EXPECT_EQ(seen, 1u);  // only one link is subscribed
  EXPECT_TRUE(disconnects("b5").empty());
}

TEST_F(BambuLink, ChangedCertificateIsRefusedAfterThePinIsTaken) {
  testing::Publisher* pub = new testing::Publisher(broker_.plain_port(), broker_.access_code());
  connect("b6", broker_.access_code());
  ASSERT_TRUE(wait_subscribed("b6", *pub));
  delete pub;
  broker_.stop();
  // The first good connection took the pin. The new certificate is made while the broker is down,
  // so the link meets it on a reconnect.
  broker_.make_certificate();
  broker_.start();
  ASSERT_TRUE(wait_for(
      [&] {
        // The stop and the refused reconnects emit events of their own before this one, so the
        // text is searched for in the whole list.
        for (const auto& e : disconnects("b6"))
          if (e.payload.get<std::string>().find("differs from the one pinned") != std::string::npos) return true;
        return false;
      },
      20s));
}

TEST_F(BambuLink, SilentPeerTimesOutTheConnection) {
  testing::RawPeer silent([](int, const std::atomic<bool>& stopping) { testing::RawPeer::idle(stopping, 3000); });
  // Replaces the environment from SetUp, so it must come before the connect. The peer accepts but
  // never speaks, and only the 300 ms limit ends the attempt.
  use_port(static_cast<std::uint16_t>(silent.port()), 300ms);
  connect("b7", "x");
  ASSERT_TRUE(wait_for([&] { return disconnects("b7").size() >= 2; }));
  EXPECT_EQ(disconnects("b7")[0].payload, "Network timeout");
  call(disconnect_bambu_mqtt, {{"printerId", "b7"}});
}

}  // namespace
}  // namespace quorvane::printer
