/*
 * Checks how the text of one device answer turns into a printer record, without any sockets. Most
 * tests walk a table of cases through parse_ssdp_response, which takes the text, the sender's
 * address and the sender's port, and compare one field of the result. The sender's port counts as
 * evidence beside the headers: 2021 marks a Bambu printer and also serves as its default port.
 * Bytes that may not be valid UTF-8 go through decode_utf8_lossy first, and the parser sees the
 * repaired text. Labels are attached to the checks so that a failure names its case.
 */
#include "commands/printer/ssdp_discovery.h"
#include "commands/printer/text_utils.h"

#include <gtest/gtest.h>

namespace quorvane::printer {
namespace {

using nlohmann::ordered_json;

TEST(SsdpSearch, IsTheExact94ByteSearch) {
  const std::string expected =
      "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 3\r\nST: ssdp:all\r\n\r\n";
  EXPECT_EQ(ssdp_search_text(), expected);
  EXPECT_EQ(ssdp_search_text().size(), 94u);
}

struct FirmwareCase {
  const char* label;
  std::string text;
  // The port the answer was sent from, not one named in a header.
  std::uint16_t source_port;
  const char* firmware;
};

// The first matching rule wins: bambu in USN or source port 2021, then octoprint, then moonraker
// or klipper, then prusa, all matched without regard to case. "OctoPrint on Klipper" is therefore
// octoprint. SERVER is not consulted for bambu, so "SERVER: Bambu" from port 1900 stays unknown.
TEST(SsdpParse, FirmwareRulesInOrder) {
  const std::vector<FirmwareCase> cases = {
      {"bambu in usn, any case", "USN: uuid:01S00::BaMbU-X\r\n", 1900, "bambu"},
      {"source port 2021 beats server", "SERVER: OctoPrint\r\n", 2021, "bambu"},
      {"octoprint", "SERVER: Linux OctoPrint/1.9\r\n", 1900, "octoprint"},
      {"moonraker", "SERVER: Moonraker/0.8\r\n", 1900, "klipper"},
      {"klipper", "SERVER: KLIPPER host\r\n", 1900, "klipper"},
      {"octoprint before klipper", "SERVER: OctoPrint on Klipper\r\n", 1900, "octoprint"},
      {"prusalink", "SERVER: PrusaLink 2.1\r\n", 1900, "prusa_connect"},
      {"prusa alone", "SERVER: prusa-mini\r\n", 1900, "prusa_connect"},
      {"anything else", "SERVER: Linux UPnP/1.0 router\r\n", 1900, "unknown"},
      {"bambu in server only", "SERVER: Bambu\r\n", 1900, "unknown"},
  };
  for (const auto& c : cases) {
    auto p = parse_ssdp_response("HTTP/1.1 200 OK\r\n" + c.text, "10.0.0.5", c.source_port);
    ASSERT_TRUE(p.has_value()) << c.label;
    EXPECT_EQ(p->firmware_type, c.firmware) << c.label;
  }
}

struct SerialCase {
  const char* label;
  std::string usn_line;
  std::uint16_t source_port;
  std::optional<std::string> serial;
};

// The serial is the USN without a lower-case "uuid:" prefix, cut at "::" and trimmed: "uuid:  SN42
// ::bambu" gives SN42. Whether the device is a Bambu is judged on the uncut USN, since in that
// case the word stands behind the cut. "uuid:" alone leaves nothing, and an empty serial is
// reported as absent even from port 2021.
TEST(SsdpParse, SerialFromUsnOnlyForBambu) {
  const std::vector<SerialCase> cases = {
      {"uuid prefix and :: cut", "USN: uuid:01P00A123456789::urn:bambulab-com:device:3dprinter:1", 1900,
       "01P00A123456789"},
      {"no ::", "USN: bambu-01S00C", 1900, "bambu-01S00C"},
      {"upper-case prefix kept", "USN: UUID:bambu1::x", 1900, "UUID:bambu1"},
      {"uuid: alone", "USN: uuid:", 2021, std::nullopt},
      {"missing usn", "SERVER: x", 2021, std::nullopt},
      {"trimmed after prefix", "USN: uuid:  SN42  ::bambu", 1900, "SN42"},
      {"not bambu", "USN: uuid:abc::upnp:rootdevice", 1900, std::nullopt},
  };
  for (const auto& c : cases) {
    // No status line is put in front here; the parser does not insist on one.
    auto p = parse_ssdp_response(c.usn_line + "\r\n", "10.0.0.5", c.source_port);
    ASSERT_TRUE(p.has_value()) << c.label;
    EXPECT_EQ(p->serial, c.serial) << c.label;
  }
}

struct PortCase {
  const char* label;
  std::string location;  // empty: no LOCATION header
  std::uint16_t source_port;
  std::uint16_t port;
};

// A port that is missing or unusable falls back to 2021 when the answer came from port 2021, and
// to 80 otherwise. 70000 does not fit in 16 bits and so falls back, while 0 fits and is kept.
// Colons inside IPv6 brackets do not introduce a port, and elsewhere the last colon counts, so
// "user:pw@host:81" gives 81.
TEST(SsdpParse, PortFromLocation) {
  const std::vector<PortCase> cases = {
      {"explicit port", "http://192.168.1.20:7125/desc.xml", 1900, 7125},
      {"no port", "http://192.168.1.20/desc.xml", 1900, 80},
      {"no port from 2021", "http://192.168.1.20/desc.xml", 2021, 2021},
      {"no location", "", 1900, 80},
      {"no location from 2021", "", 2021, 2021},
      {"https prefix", "https://host:8443/x", 1900, 8443},
      {"no scheme, no path", "host:5000", 1900, 5000},
      {"upper-case scheme is not stripped", "HTTP://host/x", 1900, 80},
      {"ipv6 with port", "http://[fe80::1]:8080/x", 1900, 8080},
      {"ipv6 without port", "http://[fe80::1]/x", 1900, 80},
      {"ipv6 colon but nothing after", "http://[fe80::1]:/x", 1900, 80},
      {"plus sign", "http://host:+80/x", 1900, 80},
      {"minus sign", "http://host:-80/x", 1900, 80},
      {"letters", "http://host:8a/x", 1900, 80},
      {"too large", "http://host:70000/x", 1900, 80},
      {"sign alone", "http://host:+/x", 1900, 80},
      {"empty port", "http://host:/x", 1900, 80},
      {"zero", "http://host:0/x", 1900, 0},
      {"last colon counts", "http://user:pw@host:81/x", 1900, 81},
      {"colons kept in value", "http://a:b:1234", 1900, 1234},
  };
  for (const auto& c : cases) {
    std::string text = "HTTP/1.1 200 OK\r\nSERVER: x\r\n";
    if (!c.location.empty()) text += "LOCATION: " + c.location + "\r\n";
    auto p = parse_ssdp_response(text, "10.0.0.5", c.source_port);
    ASSERT_TRUE(p.has_value()) << c.label;
    EXPECT_EQ(p->port, c.port) << c.label;
  }
}

// Also covers bare line feeds, a space before the colon, a line with no colon and a last line
// without an ending. The second LOCATION replaces the first, giving port 2 instead of 1. The name
// falls back to the whole USN, prefix and "::" part included, unlike the serial.
TEST(SsdpParse, HeaderNamesCaseInsensitiveLaterLinesWinAndNameFallsBack) {
  auto p = parse_ssdp_response(
      "HTTP/1.1 200 OK\nlocation: http://h:1/x\nLocation :  http://h:2/x  \nServer:   \n"
      "usn: uuid:dev1::root\nno colon line\nCACHE-CONTROL: max-age=1800",
      "10.1.2.3", 1900);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->port, 2);
  EXPECT_EQ(p->name, "uuid:dev1::root");  // SERVER of only spaces is empty
  EXPECT_EQ(p->ip, "10.1.2.3");
  EXPECT_FALSE(p->model);

  // A status line alone is still an answer: it gives a record with no name, not an empty result.
  auto none = parse_ssdp_response("HTTP/1.1 200 OK\r\n\r\n", "10.1.2.3", 1900);
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->name);
  EXPECT_EQ(none->firmware_type, "unknown");
}

// Text made up of nothing but white space is what yields no record, and the scan can then pass
// over such an answer.
TEST(SsdpParse, BlankAnswerYieldsNothing) {
  EXPECT_FALSE(parse_ssdp_response("", "1.2.3.4", 1900));
  EXPECT_FALSE(parse_ssdp_response(" \r\n\t \n", "1.2.3.4", 1900));
}

TEST(SsdpParse, RecordJsonKeepsFieldOrderAndRawText) {
  const std::string text = "HTTP/1.1 200 OK\r\nSERVER: Moonraker\r\nLOCATION: http://10.0.0.9:7125/\r\n\r\n";
  auto p = parse_ssdp_response(text, "10.0.0.9", 1900);
  ASSERT_TRUE(p);
  // Comparing the dumps fixes the key order and shows absent fields as null instead of leaving
  // them out.
  EXPECT_EQ(to_json(*p).dump(), ordered_json({{"ip", "10.0.0.9"},
                                              {"port", 7125},
                                              {"name", "Moonraker"},
                                              {"model", nullptr},
                                              {"serial", nullptr},
                                              {"firmware_type", "klipper"},
                                              {"raw_headers", text}})
                                    .dump());
}

TEST(Utf8Lossy, ReplacesInvalidSequences) {
  struct Case {
    std::string in, out;
  };
  // U+FFFD, the replacement character, in UTF-8.
  const std::string r = "\xEF\xBF\xBD";
  // Some literals are split because a hex escape takes in every hex digit that follows: "\xFFb"
  // would be read as one escape. The number of replacements matters too. E2 82 is a valid start
  // cut short and gives one, whereas ED cannot be followed by A0, so ED A0 80 gives three.
  const std::vector<Case> cases = {
      {"plain", "plain"},
      {"z\xC3\xB3\xC5\x82w", "z\xC3\xB3\xC5\x82w"},  // valid text is kept byte for byte
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xC3", r},      // truncated at the end
      {"\xE2\x82", r},  // one replacement for the maximal prefix
      {"\xE2\x82"
       "A",
       r + "A"},
      {"\xC0\xAF", r + r},          // overlong lead bytes are invalid one by one
      {"\xED\xA0\x80", r + r + r},  // surrogates
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_utf8_lossy(c.in), c.out) << c.in;
}

TEST(SsdpParse, InvalidUtf8AnswerStillYieldsARecordWithReplacedText) {
  // Decoding comes first, so raw_headers and name both carry the replacement and the record can be
  // written as JSON, which must be valid UTF-8.
  const std::string decoded = decode_utf8_lossy("HTTP/1.1 200 OK\r\nSERVER: Octo\xFFPrint\r\n");
  auto p = parse_ssdp_response(decoded, "10.0.0.1", 1900);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->raw_headers, decoded);
  EXPECT_EQ(p->name, "Octo\xEF\xBF\xBDPrint");
}

}  // namespace
}  // namespace quorvane::printer
