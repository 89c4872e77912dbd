/*
 * Holds the MQTT codec to exact bytes, without a broker. Encoders are compared with packets
 * written out by hand; the decoding tests feed raw bytes to take_packet, which removes one frame
 * from the buffer or reports that it needs more or must refuse, and pass the frame on to the
 * decoder for its type. The last test covers the client id and topic derived from a printer's
 * serial.
 */
#include "commands/printer/bambu_link.h"
#include "commands/printer/mqtt/mqtt_packets.h"

#include <gtest/gtest.h>

namespace quorvane::printer {
namespace {

using namespace mqtt;

TEST(MqttPackets, ConnectAndSubscribeBytes) {
  ConnectOptions o{"quorvane_01S00C12", "bblp", "code", 30, true};
  const std::string connect = encode_connect(o);
  // Lengths are given explicitly because a literal with zero bytes would otherwise end at the
  // first one. 0xC2 flags user name, password and clean session, 0x1E is the keep-alive of 30, and
  // 0x11 is the 17 bytes of the client id.
  const std::string body = std::string("\x00\x04MQTT\x04\xC2\x00\x1E", 10) + std::string("\x00\x11", 2) +
                           "quorvane_01S00C12" + std::string("\x00\x04", 2) + "bblp" + std::string("\x00\x04", 2) +
                           "code";
  // The body is 41 bytes, below 128, so its length fits the single byte built here.
  EXPECT_EQ(connect, std::string(1, '\x10') + static_cast<char>(body.size()) + body);
  // Remaining length 0x14 is 20: 2 bytes of packet id, 2 of topic length, 15 of topic and 1 of
  // QoS.
  EXPECT_EQ(encode_subscribe(1, "device/S/report", 0),
            std::string("\x82\x14\x00\x01\x00\x0F", 6) + "device/S/report" + std::string(1, '\0'));
}

TEST(MqttPackets, TakePacketSplitsFramesAndRefusesOversizeBeforeTheBody) {
  std::string buf = std::string("\xD0\x00", 2) + std::string("\x30", 1);  // PINGRESP, then half a PUBLISH
  auto first = take_packet(buf, 10240);
  ASSERT_TRUE(std::holds_alternative<Packet>(first));
  EXPECT_EQ(std::get<Packet>(first).type, PacketType::PingResp);
  // The first call removed the two bytes of PINGRESP. What is left is one byte without a length,
  // which is incomplete rather than wrong.
  EXPECT_TRUE(std::holds_alternative<NeedMore>(take_packet(buf, 10240)));

  // Remaining length 10,238 + 3 header bytes = 10,241: refused with only the header in hand.
  std::string big = std::string("\x30", 1) + static_cast<char>(0x80 | (10238 % 128)) + static_cast<char>(10238 / 128);
  // The length goes out in groups of seven bits, lowest first: 10,238 is 79 * 128 + 126, giving
  // the bytes 0xFE and 0x4F.
  auto refused = take_packet(big, 10240);
  ASSERT_TRUE(std::holds_alternative<FrameError>(refused));
  EXPECT_NE(std::get<FrameError>(refused).text.find("10241"), std::string::npos);
  // One byte less fits, and waits for its body.
  std::string fits = std::string("\x30", 1) + static_cast<char>(0x80 | (10237 % 128)) + static_cast<char>(10237 / 128);
  EXPECT_TRUE(std::holds_alternative<NeedMore>(take_packet(fits, 10240)));

  // MQTT allows four length bytes and here the fourth still asks for another. The huge limit makes
  // sure that the refusal is for the form, not the size.
  std::string malformed("\x30\xFF\xFF\xFF\xFF\x01", 6);
  EXPECT_TRUE(std::holds_alternative<FrameError>(take_packet(malformed, 1u << 30)));
}

TEST(MqttPackets, PublishAndConnackDecoding) {
  // Remaining length 0x0A is 2 bytes of topic length, 3 of "top" and 5 of "hello". At QoS 0 no
  // packet id stands between topic and payload.
  std::string buf = std::string("\x30\x0A\x00\x03top", 7) + "hello";
  auto p = std::get<Packet>(take_packet(buf, 10240));
  auto pub = decode_publish(p);
  ASSERT_TRUE(pub);
  EXPECT_EQ(pub->topic, "top");
  EXPECT_EQ(pub->payload, "hello");

  const std::vector<std::pair<char, std::optional<std::string>>> codes = {
      {0, std::nullopt},
      {4, "Connection refused: bad user name or password"},
      {5, "Connection refused: not authorized"}};
  for (auto [code, text] : codes) {
    // The return code is the second byte of the body, after the acknowledge flags. Code 0 is
    // acceptance and gives no text.
    Packet ack{PacketType::ConnAck, 0, std::string("\x00", 1) + code};
    EXPECT_EQ(connack_refusal(ack), text);
  }
}

// At most 8 bytes of the serial are kept, fewer when the cut would split a character: seven digits
// and "é" keep the digits, while six digits and "é" fill the 8 bytes exactly.
TEST(BambuNames, ClientIdCutsTheSerialOnACharacterBoundary) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"01S00C123456789", "quorvane_01S00C12"},
      {"ABC", "quorvane_ABC"},
      {"12345678", "quorvane_12345678"},
      {"", "quorvane_"},
      {"1234567\xC3\xA9", "quorvane_1234567"},  // the 8th byte starts a two-byte character
      {"123456\xC3\xA9X", "quorvane_123456\xC3\xA9"},
  };
  for (const auto& [serial, id] : cases) EXPECT_EQ(bambu_client_id(serial), id) << serial;
  EXPECT_EQ(bambu_report_topic("01S00C123456789"), "device/01S00C123456789/report");
}

}  // namespace
}  // namespace quorvane::printer
