#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quorvane::printer::mqtt {

// MQTT 3.1.1 control packet types (high nibble of the first byte).
enum class PacketType : std::uint8_t {
  Connect = 1,
  ConnAck = 2,
  Publish = 3,
  PubAck = 4,
  PubRec = 5,
  PubRel = 6,
  PubComp = 7,
  Subscribe = 8,
  SubAck = 9,
  Unsubscribe = 10,
  UnsubAck = 11,
  PingReq = 12,
  PingResp = 13,
  Disconnect = 14,
};

const char* packet_name(PacketType t);

struct ConnectOptions {
  std::string client_id;
  std::string user_name;
  std::string password;
  std::uint16_t keep_alive_secs = 30;
  bool clean_session = true;
};

std::string encode_connect(const ConnectOptions& o);
std::string encode_subscribe(std::uint16_t packet_id, std::string_view topic, std::uint8_t qos);
std::string encode_puback(std::uint16_t packet_id);
std::string encode_pingreq();
std::string encode_disconnect();

// One whole packet as read from the wire.
struct Packet {
  PacketType type;
  std::uint8_t flags = 0;
  std::string body;  // everything after the fixed header
};

struct NeedMore {};
struct FrameError {
  std::string text;
};

// Cuts the first packet off `buffer` when it is complete. A packet whose
// whole size (fixed header included) exceeds `max_packet` is an error as soon
// as its length is known, before its body is read.
std::variant<Packet, NeedMore, FrameError> take_packet(std::string& buffer, std::size_t max_packet);

struct Publish {
  std::string topic;
  std::string payload;
  std::uint8_t qos = 0;
  std::uint16_t packet_id = 0;
};
std::optional<Publish> decode_publish(const Packet& p);

// The CONNACK's verdict: nothing when accepted, else the refusal text.
std::optional<std::string> connack_refusal(const Packet& p);

}  // namespace quorvane::printer::mqtt
