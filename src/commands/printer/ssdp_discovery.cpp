/*
 * Finds printers on the local network by sending an SSDP search to two ports from one UDP socket
 * and collecting the answers. Each datagram goes through parse_ssdp_response, which picks out
 * three headers and derives the firmware type, serial, name and port from them. The scan blocks
 * its calling thread, keeps one record per sender address and shares no state between calls.
 */
#include "commands/printer/ssdp_discovery.h"

#include "commands/printer/text_utils.h"
#include "lib/test_network.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

namespace quorvane::printer {
namespace {

constexpr std::string_view kSearch =
    "M-SEARCH * HTTP/1.1\r\n"
    "HOST: 239.255.255.250:1900\r\n"
    "MAN: \"ssdp:discover\"\r\n"
    "MX: 3\r\n"
    "ST: ssdp:all\r\n"
    "\r\n";
// Stops the build if an edit changes the length of the request, for example by dropping a line
// ending or the blank line that closes it.
static_assert(kSearch.size() == 94);

constexpr const char* kGroup = "239.255.255.250";
constexpr std::uint16_t kPorts[] = {1900, 2021};

// The order of the tests decides: a sender port of 2021 gives "bambu" whatever SERVER says, and a
// SERVER naming both OctoPrint and Klipper gives "octoprint".
std::string firmware_of(const std::string& usn, const std::string& server, bool from_2021) {
  const std::string u = to_lower(usn), s = to_lower(server);
  if (contains(u, "bambu") || from_2021) return "bambu";
  if (contains(s, "octoprint")) return "octoprint";
  if (contains(s, "moonraker") || contains(s, "klipper")) return "klipper";
  if (contains(s, "prusalink") || contains(s, "prusa")) return "prusa_connect";
  return "unknown";
}

// Takes the device part of a USN: "uuid:ABC123::upnp:rootdevice" gives "ABC123". A USN with
// nothing left after the cuts gives no serial.
std::optional<std::string> serial_of(const std::string& usn) {
  if (usn.empty()) return std::nullopt;
  std::string_view v = usn;
  if (auto cut = v.find("::"); cut != std::string_view::npos) v = v.substr(0, cut);
  if (v.rfind("uuid:", 0) == 0) v.remove_prefix(5);
  v = trim(v);
  if (v.empty()) return std::nullopt;
  return std::string(v);
}

// A decimal 0..65535 with at most one leading "+".
std::optional<std::uint16_t> parse_port(std::string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  // Five digits at most keep v at or below 99999, so the sum cannot overflow; "70000" gets through
  // here and is refused by the range test.
  if (t.empty() || t.size() > 5) return std::nullopt;
  unsigned v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(v);
}

// Finds the port in a LOCATION with or without a scheme: "printer:8080/desc.xml" gives 8080. A
// missing or invalid port gives the fallback, and the scheme has no influence on it.
std::uint16_t port_of(const std::optional<std::string>& location, std::uint16_t fallback) {
  if (!location) return fallback;
  std::string_view rest = *location;
  if (rest.rfind("http://", 0) == 0) {
    rest.remove_prefix(7);
  } else if (rest.rfind("https://", 0) == 0) {
    rest.remove_prefix(8);
  }
  std::string_view host = rest.substr(0, rest.find('/'));
  std::string_view port_text;
  if (!host.empty() && host.front() == '[') {
    auto close = host.find(']');
    // A bracketed IPv6 host has colons of its own, so the port is looked for only after the
    // bracket. The size test comes first so that host[close + 1] exists: for "[h]" close is 2, and
    // 4 > 3 returns the fallback.
    if (close == std::string_view::npos || close + 2 > host.size() || host[close + 1] != ':') return fallback;
    port_text = host.substr(close + 2);
  } else {
    auto colon = host.rfind(':');
    if (colon == std::string_view::npos) return fallback;
    port_text = host.substr(colon + 1);
  }
  return parse_port(port_text).value_or(fallback);
}

}  // namespace

std::string_view ssdp_search_text() { return kSearch; }

nlohmann::ordered_json to_json(const DiscoveredPrinter& p) {
  // A missing value becomes JSON null, so the key is present in every record.
  auto opt = [](const std::optional<std::string>& v) { return v ? nlohmann::ordered_json(*v) : nullptr; };
  nlohmann::ordered_json j;
  j["ip"] = p.ip;
  j["port"] = p.port;
  j["name"] = opt(p.name);
  j["model"] = opt(p.model);
  j["serial"] = opt(p.serial);
  j["firmware_type"] = p.firmware_type;
  j["raw_headers"] = p.raw_headers;
  return j;
}

std::optional<DiscoveredPrinter> parse_ssdp_response(std::string_view text, const std::string& sender_ip,
                                                     std::uint16_t sender_port) {
  // Only blank text is turned down. Other text gives a record even without a known header, and its
  // type is then "unknown" and its port 80 unless it came from port 2021.
  if (trim(text).empty()) return std::nullopt;
  std::string usn, server;
  std::optional<std::string> location;
  size_t start = 0;
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim(line);
    // Splits at the first colon only, so the colons inside a USN or a LOCATION stay in the value.
    // Lines without a colon, such as the status line, are skipped, and a repeated header
    // overwrites the earlier one.
    if (auto colon = line.find(':'); colon != std::string_view::npos) {
      const std::string name = to_upper(trim(line.substr(0, colon)));
      std::string value(trim(line.substr(colon + 1)));
      if (name == "USN") usn = std::move(value);
      else if (name == "SERVER") server = std::move(value);
      else if (name == "LOCATION") location = std::move(value);
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  const bool from_2021 = sender_port == 2021;
  DiscoveredPrinter p;
  p.ip = sender_ip;
  p.firmware_type = firmware_of(usn, server, from_2021);
  if (p.firmware_type == "bambu") p.serial = serial_of(usn);
  if (!server.empty()) p.name = server;
  else if (!usn.empty()) p.name = usn;
  p.port = port_of(location, from_2021 ? 2021 : 80);
  p.raw_headers = std::string(text);
  return p;
}

std::variant<std::vector<DiscoveredPrinter>, std::string> discover_ssdp_printers(
    std::chrono::milliseconds receive_timeout) {
  // The search goes to a multicast group, never to loopback.
  if (loopback_only_network()) return loopback_guard_text(std::string("ssdp://") + kGroup);
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::string(std::strerror(errno));
  // Closes the socket on every return below, the error returns included.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};

  // The port stays zero, so the system picks a free one; answers to the search come back to it.
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) return std::string(std::strerror(errno));

  // Splits milliseconds into seconds and microseconds: 5250 becomes 5 and 250000. The time-out
  // must be above zero, because a zero value makes the socket wait without limit.
  timeval tv{};
  tv.tv_sec = receive_timeout.count() / 1000;
  tv.tv_usec = (receive_timeout.count() % 1000) * 1000;
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return std::string(std::strerror(errno));

  for (std::uint16_t port : kPorts) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, kGroup, &to.sin_addr);
    // A failed send (no route, no interface) is not fatal: answers may still come.
    (void)::sendto(fd, kSearch.data(), kSearch.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }

  std::map<std::string, DiscoveredPrinter> found;
  char buf[4096];
  for (;;) {
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
    // The time-out applies to each receive, not to the whole scan, so every datagram starts the
    // wait again and the scan ends after one full quiet period.
    if (n < 0) break;  // the time-out included: the normal end of a scan
    char ip[INET_ADDRSTRLEN] = {0};
    ::inet_ntop(AF_INET, &from.sin_addr, ip, sizeof ip);
    auto record =
        parse_ssdp_response(decode_utf8_lossy(std::string_view(buf, static_cast<size_t>(n))), ip, ntohs(from.sin_port));
    if (record) found.try_emplace(record->ip, std::move(*record));  // the first answer wins
  }
  std::vector<DiscoveredPrinter> out;
  out.reserve(found.size());
  // The map orders addresses as text, so one ending in .10 comes before the same one ending in .9.
  for (auto& [ip, p] : found) out.push_back(std::move(p));
  return out;
}

}  // namespace quorvane::printer
