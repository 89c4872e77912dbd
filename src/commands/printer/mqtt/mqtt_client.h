#pragma once
#include "commands/printer/mqtt/mqtt_packets.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace quorvane::printer::mqtt {

struct ClientOptions {
  std::string host;
  std::uint16_t port = 8883;
  ConnectOptions connect;
  std::size_t max_packet = 10240;   // both directions, fixed header included
  std::size_t queue_capacity = 10;  // requests waiting for the event loop
  std::chrono::steady_clock::duration connect_timeout = std::chrono::seconds(5);
  std::string pin_key;  // whose pinned certificate the broker must present
};

// One step of the event loop: a packet that came in, or a note that one went out.
struct MqttEvent {
  bool incoming = true;
  PacketType type = PacketType::ConnAck;
  std::string topic;    // PUBLISH only
  std::string payload;  // PUBLISH only
};

struct MqttError {
  std::string text;
};

using MqttPoll = std::variant<MqttEvent, MqttError>;

// A small MQTT 3.1.1 client over TLS: one connection, driven by poll(). All
// calls must come from `executor`, which must be serial (a strand).
class MqttClient {
 public:
  MqttClient(boost::asio::any_io_executor executor, ClientOptions options);
  ~MqttClient();  // closes the connection; nothing queued is awaited
  MqttClient(const MqttClient&) = delete;
  MqttClient& operator=(const MqttClient&) = delete;

  // Queue requests; they are sent after the CONNACK. Fail only when the event
  // loop is gone or its queue is full.
  std::optional<std::string> subscribe(const std::string& topic, std::uint8_t qos);
  std::optional<std::string> disconnect();

  // The next event. The first poll connects (TCP, TLS, CONNECT/CONNACK within
  // the connection time-out). After an error the client must not be polled again.
  boost::asio::awaitable<MqttPoll> poll();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace quorvane::printer::mqtt
