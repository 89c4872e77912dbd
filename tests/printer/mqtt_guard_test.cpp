// The printer MQTT link under the loopback-only test network: a printer's
// address or name off loopback is refused before anything is resolved or sent.
#include "commands/printer/mqtt/mqtt_client.h"
#include "lib/test_network.h"
#include "support/private_network.h"
#include "support/run_sync.h"

#include <gtest/gtest.h>

namespace quorvane::printer {
namespace {

using testing::kPrivateLanAddress;
using testing::Listener;

mqtt::MqttPoll first_poll(Runtime& rt, const std::string& host, int port) {
  mqtt::ClientOptions options;
  options.host = host;
  options.port = static_cast<std::uint16_t>(port);
  options.connect_timeout = std::chrono::milliseconds(500);
  mqtt::MqttClient client(rt.executor(), options);
  return testing::run_sync(rt, client.poll());
}

TEST(MqttGuard, APrinterOffLoopbackIsRefusedUnsent) {
  if (!testing::enter_private_network()) GTEST_SKIP() << "network namespaces unavailable";
  Runtime rt(2);
  Listener printer;

  // The fixture sees a leak: without the guard the printer's port is reached.
  (void)first_poll(rt, kPrivateLanAddress, printer.port());
  ASSERT_TRUE(printer.reached());

  Listener fresh;
  set_loopback_only_network(true);
  for (const std::string host : {std::string(kPrivateLanAddress), std::string("bambu-x1.example")}) {
    auto poll = first_poll(rt, host, fresh.port());
    auto* error = std::get_if<mqtt::MqttError>(&poll);
    ASSERT_NE(error, nullptr) << host;
    EXPECT_EQ(error->text, "outgoing connection refused: the test network admits loopback only (mqtts://" + host + ":" +
                               std::to_string(fresh.port()) + ")");
  }
  set_loopback_only_network(false);
  EXPECT_FALSE(fresh.reached());
}

}  // namespace
}  // namespace quorvane::printer
