#pragma once
// Test routing and the loopback-only guard. A test points fixed service hosts
// at loopback peers (curl's connect-to form, "host:port:127.0.0.1:port") over
// a throwaway CA, and can forbid every connection that leaves loopback, so a
// suite never reaches a real service. Read once at start from the environment.
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct sockaddr;

namespace quorvane {

struct TestNetwork {
  std::optional<std::string> ca_file;   // trusted instead of the system store
  std::vector<std::string> connect_to;  // "host:port:addr:port", every addr on loopback
  bool loopback_only = false;           // refuse every connection off loopback
};

struct TestNetworkReading {
  TestNetwork network;
  std::vector<std::string> problems;  // entries left out, each with its reason
};

// Reads QUORVANE_TEST_CA_FILE, QUORVANE_TEST_CONNECT_TO (entries separated by
// commas or white space) and QUORVANE_TEST_NETWORK ("loopback"). A connect-to
// entry whose target is not a loopback address is left out.
TestNetworkReading read_test_network(const std::function<const char*(const char*)>& getenv);

// Makes `reading` the routing of every HTTP transfer and raw client, writing
// one warning line to `err` when anything is set (and one per left-out entry).
void install_test_network(const TestNetworkReading& reading, std::ostream& err);

// read_test_network on the process environment, then install_test_network on stderr.
void install_test_network_from_environment();

// The routing in force (a copy).
TestNetwork current_test_network();
void set_test_routing(std::optional<std::string> ca_file, std::vector<std::string> connect_to);
void set_loopback_only_network(bool on);
bool loopback_only_network();

// 127.0.0.0/8, ::1 and IPv4-mapped 127.0.0.0/8.
bool is_loopback_address(const sockaddr* address);
// The same for an address written as text ("127.0.0.2", "[::1]", "::1");
// false for names.
bool is_loopback_literal(std::string_view host);

// The address and port a connection to host:port is sent to under the
// connect-to entries ("" and 0 in an entry's target keep the original).
std::pair<std::string, std::uint16_t> connect_to_target(std::string_view host, std::uint16_t port);

// With the guard on: the refusal for a connection to host:port (after the
// connect-to mapping) unless it stays on loopback; `shown` names the target in
// the text (scheme, host and path only). Nullopt when admitted. Judged before
// any name is resolved, so nothing leaves the machine, not even a DNS query.
std::optional<std::string> loopback_guard_refusal(std::string_view host, std::uint16_t port, std::string_view shown);

// The refusal text for a connection the guard stopped.
std::string loopback_guard_text(std::string_view shown);

}  // namespace quorvane
