/*
 * Keeps one printer's MQTT link alive and passes its reports to the app as events. The task builds
 * a fresh client for each attempt, queues the subscription, then polls until an error or a
 * cancellation. Errors are emitted and followed by a growing wait; cancellation ends the task. The
 * environment it runs with comes from a process-wide override when one is set.
 */
#include "commands/printer/bambu_link.h"

#include "commands/printer/mqtt/mqtt_client.h"
#include "commands/printer/text_utils.h"

#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/this_coro.hpp>

#include <algorithm>
#include <mutex>

namespace quorvane::printer {

namespace asio = boost::asio;

namespace {

// The mutex guards env, since links may start on other threads than the one that sets it.
struct EnvOverride {
  std::mutex m;
  std::optional<LinkEnv> env;
};

EnvOverride& env_override() {
  static EnvOverride o;
  return o;
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

LinkEnv current_link_env() {
  {
    auto& o = env_override();
    std::lock_guard lk(o.m);
    if (o.env) return *o.env;
  }
  LinkEnv env;
  env.backoff_wait = [](std::chrono::seconds d, const CancellationToken& token) { return token.sleep_for(d); };
  return env;
}

void set_link_env_for_tests(std::optional<LinkEnv> env) {
  auto& o = env_override();
  std::lock_guard lk(o.m);
  o.env = std::move(env);
}

std::string bambu_client_id(std::string_view serial) {
  // A cut inside a character moves back: with 7 ASCII bytes and then a 2-byte character, byte 8 is
  // a continuation byte, so the cut becomes 7. A serial of 8 bytes or fewer is kept whole.
  std::size_t cut = std::min<std::size_t>(8, serial.size());
  while (cut > 0 && cut < serial.size() && is_continuation(serial[cut])) --cut;
  return "quorvane_" + std::string(serial.substr(0, cut));
}

std::string bambu_report_topic(std::string_view serial) { return "device/" + std::string(serial) + "/report"; }

asio::awaitable<void> bambu_mqtt_task(LinkParams p, LinkEnv env) {
  using namespace asio::experimental::awaitable_operators;
  const auto ex = co_await asio::this_coro::executor;
  const std::string status_event = "printer://bambu-status/" + p.printer_id;
  const std::string disconnect_event = "printer://bambu-disconnect/" + p.printer_id;

  mqtt::ClientOptions options;
  options.host = p.host;
  options.port = env.port;
  options.connect_timeout = env.connect_timeout;
  options.connect.client_id = p.client_id;
  options.connect.user_name = "bblp";
  options.connect.password = p.access_code;
  options.connect.keep_alive_secs = 30;
  options.connect.clean_session = true;
  options.pin_key = p.serial;

  std::chrono::seconds backoff(1);
  for (;;) {
    if (p.token.is_cancelled()) co_return;
    // A client that has failed stays failed, so each attempt needs a new one. The subscription
    // only waits in its queue until the first poll connects.
    mqtt::MqttClient client(ex, options);
    if (auto error = client.subscribe(p.topic, 0)) {
      (void)p.app->emit(disconnect_event, "Subscribe failed: " + *error);
    } else {
      for (;;) {
        if (p.token.is_cancelled()) {
          (void)client.disconnect();
          co_return;
        }
        // The operators flatten the poll's variant: event, error, or the cancellation.
        auto r = co_await (client.poll() || p.token.cancelled());
        if (r.index() == 2) {
          (void)client.disconnect();
          co_return;
        }
        if (auto* ev = std::get_if<mqtt::MqttEvent>(&r)) {
          // Any event, the CONNACK included, shows that the broker answered, so the next break
          // waits 1 s again.
          backoff = std::chrono::seconds(1);
          if (ev->incoming && ev->type == mqtt::PacketType::Publish) {
            (void)p.app->emit(status_event, decode_utf8_lossy(ev->payload));
          }
          continue;
        }
        (void)p.app->emit(disconnect_event, std::get<mqtt::MqttError>(r).text);
        break;
      }
    }
    if (p.token.is_cancelled()) co_return;
    if (!co_await env.backoff_wait(backoff, p.token)) co_return;
    // Without an event in between, the waits run 1, 2, 4, 8, 16, 32 and then 60 s, as 64 is
    // capped.
    backoff = std::min(backoff * 2, std::chrono::seconds(60));
  }
}

}  // namespace quorvane::printer
