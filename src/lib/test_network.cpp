/*
 * Holds process-wide network settings for tests: an extra CA file, connect-to reroutes and a
 * loopback-only switch. They are read from environment variables, checked, and installed into one
 * mutex-guarded state, which setters can also change later. Connecting code asks connect_to_target
 * where a host and port really lead, and loopback_guard_refusal whether that place is admitted.
 * The guard judges the rerouted target, not the name first asked for.
 */
#include "lib/test_network.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>

namespace quorvane {
namespace {

struct State {
  std::mutex m;
  TestNetwork network;
};

// Built on first use, which C++ makes thread-safe, so callers need no set-up order. Hold m while
// touching network.
State& state() {
  static State s;
  return s;
}

// One connect-to entry taken apart: "host:port:addr:port", IPv6 in brackets.
struct ConnectTo {
  std::string host, port, addr, addr_port;
};

std::optional<ConnectTo> split_entry(std::string_view entry) {
  std::vector<std::string> fields;
  std::string field;
  bool bracket = false;
  for (char c : entry) {
    if (c == '[') bracket = true;
    if (c == ']') bracket = false;
    if (c == ':' && !bracket) {
      fields.push_back(std::move(field));
      field.clear();
    } else {
      field.push_back(c);
    }
  }
  fields.push_back(std::move(field));
  if (fields.size() != 4) return std::nullopt;
  return ConnectTo{fields[0], fields[1], fields[2], fields[3]};
}

std::string unbracket(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return std::string(host);
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

}  // namespace

bool is_loopback_address(const sockaddr* address) {
  if (address == nullptr) return false;
  if (address->sa_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
    return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->sa_family == AF_INET6) {
    const auto& a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
    return IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127;
  }
  return false;
}

// Accepts numeric addresses only and looks up no names, so "localhost" gives false here.
bool is_loopback_literal(std::string_view host) {
  std::string h = unbracket(host);
  sockaddr_in v4{};
  if (inet_pton(AF_INET, h.c_str(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    return is_loopback_address(reinterpret_cast<sockaddr*>(&v4));
  }
  sockaddr_in6 v6{};
  if (inet_pton(AF_INET6, h.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    return is_loopback_address(reinterpret_cast<sockaddr*>(&v6));
  }
  return false;
}

// Does not touch the shared state; a refused entry is listed in problems while the others still
// count. An empty variable for the CA file or the guard is the same as an unset one.
TestNetworkReading read_test_network(const std::function<const char*(const char*)>& getenv) {
  TestNetworkReading out;
  const char* ca = getenv("QUORVANE_TEST_CA_FILE");
  if (ca != nullptr && *ca != '\0') out.network.ca_file = ca;
  if (const char* list = getenv("QUORVANE_TEST_CONNECT_TO"); list != nullptr) {
    std::string entry;
    auto take = [&] {
      // Neighbouring separators, as in a comma followed by a space, produce empty entries, which
      // are dropped without a complaint.
      if (entry.empty()) return;
      auto parts = split_entry(entry);
      if (!parts) {
        out.problems.push_back(entry + ": not of the form host:port:127.0.0.1:port");
      } else if (!is_loopback_literal(parts->addr)) {
        out.problems.push_back(entry + ": the target is not a loopback address");
      } else {
        out.network.connect_to.push_back(entry);
      }
      entry.clear();
    };
    for (const char* p = list; *p != '\0'; ++p) {
      if (*p == ',' || std::isspace(static_cast<unsigned char>(*p))) {
        take();
      } else {
        entry.push_back(*p);
      }
    }
    // The last entry has no separator after it, so it is taken here.
    take();
  }
  const char* guard = getenv("QUORVANE_TEST_NETWORK");
  if (guard != nullptr && *guard != '\0') {
    // The comparison is exact and case-sensitive; another non-empty value leaves loopback_only
    // unset and is reported.
    if (std::string_view(guard) == "loopback") {
      out.network.loopback_only = true;
    } else {
      out.problems.push_back(std::string("QUORVANE_TEST_NETWORK=") + guard + ": only \"loopback\" is known");
    }
  }
  return out;
}

// Replaces the settings as a whole, dropping what earlier setters stored. The lock is released
// before anything is written to the stream.
void install_test_network(const TestNetworkReading& reading, std::ostream& err) {
  const TestNetwork& n = reading.network;
  {
    auto& s = state();
    std::lock_guard lk(s.m);
    s.network = n;
  }
  for (const auto& p : reading.problems) err << "quorvane: test network entry refused: " << p << "\n";
  if (n.ca_file || !n.connect_to.empty() || n.loopback_only) {
    err << "quorvane: WARNING: test network settings in force (" << (n.ca_file ? "test CA, " : "")
        << n.connect_to.size() << " connect-to entries" << (n.loopback_only ? ", loopback only" : "")
        << "); never use them outside tests\n";
  }
  err.flush();
}

void install_test_network_from_environment() {
  install_test_network(read_test_network([](const char* name) { return std::getenv(name); }), std::cerr);
}

// Returns a copy, so callers can go through the entries without holding the lock and do not see
// later changes.
TestNetwork current_test_network() {
  auto& s = state();
  std::lock_guard lk(s.m);
  return s.network;
}

// Replaces the CA file and the whole entry list, but leaves loopback_only as it was.
void set_test_routing(std::optional<std::string> ca_file, std::vector<std::string> connect_to) {
  auto& s = state();
  std::lock_guard lk(s.m);
  s.network.ca_file = std::move(ca_file);
  s.network.connect_to = std::move(connect_to);
}

void set_loopback_only_network(bool on) {
  auto& s = state();
  std::lock_guard lk(s.m);
  s.network.loopback_only = on;
}

bool loopback_only_network() {
  auto& s = state();
  std::lock_guard lk(s.m);
  return s.network.loopback_only;
}

std::pair<std::string, std::uint16_t> connect_to_target(std::string_view host, std::uint16_t port) {
  const std::string plain = unbracket(host);
  // The loop's reference to connect_to keeps the whole temporary copy alive until the loop ends.
  for (const auto& entry : current_test_network().connect_to) {
    auto e = split_entry(entry);
    if (!e) continue;
    if (!e->host.empty() && !iequals(unbracket(e->host), plain)) continue;
    if (!e->port.empty() && e->port != std::to_string(port)) continue;
    std::string addr = e->addr.empty() ? plain : unbracket(e->addr);
    long p = e->addr_port.empty() ? port : std::strtol(e->addr_port.c_str(), nullptr, 10);
    return {addr, static_cast<std::uint16_t>(p)};
  }
  return {plain, port};
}

std::string loopback_guard_text(std::string_view shown) {
  return "outgoing connection refused: the test network admits loopback only (" + std::string(shown) + ")";
}

// Answers nullopt when the connection may go ahead, otherwise the refusal text. `shown` appears
// only in that text and has no part in the decision.
std::optional<std::string> loopback_guard_refusal(std::string_view host, std::uint16_t port, std::string_view shown) {
  if (!loopback_only_network()) return std::nullopt;
  auto [addr, target_port] = connect_to_target(host, port);
  (void)target_port;
  // "localhost" is answered from the hosts file, never by a name server.
  if (is_loopback_literal(addr) || iequals(addr, "localhost")) return std::nullopt;
  return loopback_guard_text(shown);
}

}  // namespace quorvane
