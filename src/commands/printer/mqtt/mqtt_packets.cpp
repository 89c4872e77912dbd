/*
 * Translates between MQTT control packets and byte strings, with no I/O and no shared state. On
 * the way out, an encoder builds the body with put_u16 and put_str, and frame puts the type byte
 * and the length in front. On the way in, take_packet cuts one whole packet at a time from a
 * buffer the caller keeps filling, and decode_publish or connack_refusal then reads its body.
 */
#include "commands/printer/mqtt/mqtt_packets.h"

namespace quorvane::printer::mqtt {
namespace {

void put_u16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v & 0xFF));
}

// The prefix is two bytes, so the caller must keep s within 65535 bytes.
void put_str(std::string& out, std::string_view s) {
  put_u16(out, static_cast<std::uint16_t>(s.size()));
  out.append(s);
}

std::string frame(std::uint8_t first, const std::string& body) {
  std::string out(1, static_cast<char>(first));
  std::size_t len = body.size();
  // Writes the length seven bits at a time, lowest first, with 0x80 marking that more follow: 321
  // becomes 0xC1 (65 + 0x80), then 0x02. The loop tests at its end so that an empty body still
  // gets its one zero byte.
  do {
    std::uint8_t b = len % 128;
    len /= 128;
    if (len > 0) b |= 0x80;
    out.push_back(static_cast<char>(b));
  } while (len > 0);
  return out + body;
}

// The caller must have checked that at + 1 is inside s. The unsigned casts keep bytes from 0x80 up
// from being sign-extended into the result.
std::uint16_t get_u16(std::string_view s, std::size_t at) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(s[at]) << 8) | static_cast<unsigned char>(s[at + 1]));
}

}  // namespace

const char* packet_name(PacketType t) {
  switch (t) {
    case PacketType::Connect: return "CONNECT";
    case PacketType::ConnAck: return "CONNACK";
    case PacketType::Publish: return "PUBLISH";
    case PacketType::PubAck: return "PUBACK";
    case PacketType::PubRec: return "PUBREC";
    case PacketType::PubRel: return "PUBREL";
    case PacketType::PubComp: return "PUBCOMP";
    case PacketType::Subscribe: return "SUBSCRIBE";
    case PacketType::SubAck: return "SUBACK";
    case PacketType::Unsubscribe: return "UNSUBSCRIBE";
    case PacketType::UnsubAck: return "UNSUBACK";
    case PacketType::PingReq: return "PINGREQ";
    case PacketType::PingResp: return "PINGRESP";
    case PacketType::Disconnect: return "DISCONNECT";
  }
  return "UNKNOWN";
}

std::string encode_connect(const ConnectOptions& o) {
  std::string body;
  put_str(body, "MQTT");
  body.push_back(4);  // protocol level 3.1.1
  std::uint8_t flags = 0;
  if (o.clean_session) flags |= 0x02;
  // With an empty user name neither credential is announced or sent, even if a password is set. A
  // user name plus a clean session gives 0xC2.
  if (!o.user_name.empty()) flags |= 0x80;
  if (!o.user_name.empty()) flags |= 0x40;  // a password always goes with the user name
  body.push_back(static_cast<char>(flags));
  put_u16(body, o.keep_alive_secs);
  // The broker reads these strings by position, guided by the flags, so their order must stay
  // client id, user name, password.
  put_str(body, o.client_id);
  if (!o.user_name.empty()) {
    put_str(body, o.user_name);
    put_str(body, o.password);
  }
  return frame(0x10, body);
}

std::string encode_subscribe(std::uint16_t packet_id, std::string_view topic, std::uint8_t qos) {
  std::string body;
  put_u16(body, packet_id);
  put_str(body, topic);
  body.push_back(static_cast<char>(qos));
  // MQTT requires the low four bits of a SUBSCRIBE's first byte to be 2, hence 0x82 and not 0x80.
  return frame(0x82, body);
}

std::string encode_puback(std::uint16_t packet_id) {
  std::string body;
  put_u16(body, packet_id);
  return frame(0x40, body);
}

// The explicit size keeps the zero length byte; built from the literal alone, the string would end
// before it.
std::string encode_pingreq() { return std::string("\xC0\x00", 2); }
std::string encode_disconnect() { return std::string("\xE0\x00", 2); }

std::variant<Packet, NeedMore, FrameError> take_packet(std::string& buffer, std::size_t max_packet) {
  if (buffer.size() < 2) return NeedMore{};
  std::size_t remaining = 0, multiplier = 1, i = 1;
  for (;; ++i) {
    // Index 5 is reached only when all four length bytes had their top bit set, so this must be
    // tested before asking for more data.
    if (i > 4) return FrameError{"Malformed packet: remaining length longer than 4 bytes"};
    if (i >= buffer.size()) return NeedMore{};
    const auto b = static_cast<unsigned char>(buffer[i]);
    // Undoes the encoding in frame: 0xC1 0x02 gives 65 + 2 * 128 = 321.
    remaining += (b & 0x7F) * multiplier;
    multiplier *= 128;
    if ((b & 0x80) == 0) break;
  }
  // i stands on the last length byte, so i + 1 is the size of the fixed header; for a body of 321
  // bytes the total is 3 + 321 = 324.
  const std::size_t total = i + 1 + remaining;
  if (total > max_packet) {
    return FrameError{"Incoming packet of " + std::to_string(total) + " bytes exceeds the limit of " +
                      std::to_string(max_packet) + " bytes"};
  }
  // The buffer is still untouched here, so the caller can append more bytes and call again; the
  // header is then parsed afresh.
  if (buffer.size() < total) return NeedMore{};
  const auto first = static_cast<unsigned char>(buffer[0]);
  const auto type = first >> 4;
  if (type < 1 || type > 14) return FrameError{"Malformed packet: unknown packet type " + std::to_string(type)};
  Packet p{static_cast<PacketType>(type), static_cast<std::uint8_t>(first & 0x0F), buffer.substr(i + 1, remaining)};
  buffer.erase(0, total);
  return p;
}

std::optional<Publish> decode_publish(const Packet& p) {
  if (p.type != PacketType::Publish || p.body.size() < 2) return std::nullopt;
  Publish out;
  out.qos = (p.flags >> 1) & 0x03;
  const std::size_t topic_len = get_u16(p.body, 0);
  std::size_t at = 2 + topic_len;
  // The topic length comes from the sender. Without this check the payload's substr below could
  // start past the end and throw.
  if (p.body.size() < at) return std::nullopt;
  out.topic = p.body.substr(2, topic_len);
  // Only QoS 1 and 2 messages carry a packet id between topic and payload; at QoS 0 the payload
  // follows the topic directly.
  if (out.qos > 0) {
    if (p.body.size() < at + 2) return std::nullopt;
    out.packet_id = get_u16(p.body, at);
    at += 2;
  }
  out.payload = p.body.substr(at);
  return out;
}

std::optional<std::string> connack_refusal(const Packet& p) {
  if (p.type != PacketType::ConnAck || p.body.size() != 2) return "Malformed CONNACK";
  switch (static_cast<unsigned char>(p.body[1])) {
    case 0: return std::nullopt;
    case 1: return "Connection refused: unacceptable protocol version";
    case 2: return "Connection refused: identifier rejected";
    case 3: return "Connection refused: server unavailable";
    case 4: return "Connection refused: bad user name or password";
    case 5: return "Connection refused: not authorized";
    default: return "Connection refused: return code " + std::to_string(static_cast<unsigned char>(p.body[1]));
  }
}

}  // namespace quorvane::printer::mqtt
