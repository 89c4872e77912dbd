// The SSDP scan against answering devices inside network namespaces the test
// makes; the search never reaches the machine's own network.
#include "commands/printer/printer_commands.h"
#include "commands/printer/ssdp_discovery.h"
#include "support/fake_app.h"
#include "support/netns.h"
#include "lib/test_network.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <mutex>
#include <thread>

namespace quorvane::printer {
namespace {

using testing::NetnsPair;

int udp_socket(const char* ip, std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  ::inet_pton(AF_INET, ip, &a.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Binding to ip before sending sets the source address the scanner sees, which is how one thread
// plays three devices. The socket lives for a single datagram.
void send_from(const char* ip, std::uint16_t port, const sockaddr_in& to, const std::string& text) {
  int fd = udp_socket(ip, port);
  ::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  ::close(fd);
}

// Devices in the peer namespace: a Moonraker host that answers twice, a Bambu
// printer answering the port-2021 search from port 2021, and a device that
// first sends a blank answer, then one with broken UTF-8.
class Responder {
 public:
  // Starts the thread and waits for ready_, at most 200 steps of 10 ms, so about 2 s. A thread
  // that cannot enter the namespace leaves ready_ false, and the wait then runs its full length.
  explicit Responder(const std::string& ns) {
    thread_ = std::thread([this, ns] {
      // A network namespace belongs to the thread and a socket stays in the one it was created in,
      // so this must come before both udp_socket calls.
      if (!NetnsPair::enter(ns)) return;
      int l1900 = udp_socket("0.0.0.0", 1900), l2021 = udp_socket("0.0.0.0", 2021);
      // The search goes to a multicast group, and the kernel delivers it to these sockets once
      // they have joined that group on the interface holding 10.213.0.2.
      ip_mreq m{};
      ::inet_pton(AF_INET, "239.255.255.250", &m.imr_multiaddr);
      ::inet_pton(AF_INET, "10.213.0.2", &m.imr_interface);
      ::setsockopt(l1900, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m);
      ::setsockopt(l2021, IPPROTO_IP, IP_ADD_MEMBERSHIP, &m, sizeof m);
      // Set after both joins, so a scan begun once the constructor has seen it cannot send its
      // search before anyone listens.
      ready_ = true;
      pollfd fds[2] = {{l1900, POLLIN, 0}, {l2021, POLLIN, 0}};
      while (!stop_) {
        // The 50 ms limit bounds how long the destructor waits for the loop to notice stop_.
        if (::poll(fds, 2, 50) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
          if ((fds[i].revents & POLLIN) == 0) continue;
          char buf[2048];
          sockaddr_in from{};
          socklen_t len = sizeof from;
          ssize_t n = ::recvfrom(fds[i].fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
          if (n < 0) continue;
          {
            std::lock_guard lk(m_);
            // Recorded before any answer goes out, so a scan that has received an answer finds its
            // search already listed. The number is the port the search arrived on, not the
            // sender's port.
            searches_.emplace_back(i == 0 ? 1900 : 2021, std::string(buf, static_cast<size_t>(n)));
          }
          if (i == 0) {
            send_from("10.213.0.2", 0, from,
                      "HTTP/1.1 200 OK\r\nSERVER: Linux Moonraker/0.8\r\nLOCATION: http://10.213.0.2:7125/\r\n\r\n");
            send_from("10.213.0.2", 0, from, "HTTP/1.1 200 OK\r\nSERVER: OctoPrint\r\n\r\n");
            send_from("10.213.0.4", 0, from, " \r\n \r\n");
            send_from("10.213.0.4", 0, from, "HTTP/1.1 200 OK\r\nSERVER: Prusa\xFFLink\r\n\r\n");
          } else {
            // Source port 2021 matters here: the answer has no LOCATION, so the record's port has
            // to come from the sender.
            send_from(
                "10.213.0.3", 2021, from,
                "HTTP/1.1 200 OK\r\nUSN: uuid:01S00C9A0000001::urn:bambulab-com:device\r\nSERVER: Buildroot\r\n\r\n");
          }
        }
      }
      ::close(l1900);
      ::close(l2021);
    });
    for (int i = 0; i < 200 && !ready_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~Responder() {
    // The flag must be set before the join, since the loop ends on nothing else.
    stop_ = true;
    thread_.join();
  }
  std::vector<std::pair<int, std::string>> searches() const {
    std::lock_guard lk(m_);
    return searches_;
  }

 private:
  std::atomic<bool> stop_{false}, ready_{false};
  // Guards searches_, which the responder thread fills while the test thread copies it out.
  mutable std::mutex m_;
  std::vector<std::pair<int, std::string>> searches_;
  std::thread thread_;
};

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave the helper and let the test run on.
#define REQUIRE_NETNS(pair)                                                                          \
  if (!(pair).ok()) {                                                                                \
    std::cout << "[ SKIPPED ] network namespaces cannot be made here (needs CAP_NET_ADMIN; failed: " \
              << (pair).failed_step() << ")" << std::endl;                                           \
    GTEST_SKIP() << "network namespaces unavailable";                                                \
  }

TEST(SsdpScan, CollectsOneRecordPerAddressFromBothSearches) {
  NetnsPair net;
  REQUIRE_NETNS(net);
  Responder devices(net.peer_ns());
  std::variant<std::vector<DiscoveredPrinter>, std::string> outcome;
  // The scan gets its own thread so that the namespace change does not stick to the thread running
  // the tests. A failed ASSERT inside the lambda leaves just the lambda; outcome then keeps its
  // default, an empty vector, and the count of three below fails.
  std::thread scanner([&] {
    ASSERT_TRUE(NetnsPair::enter(net.scan_ns()));
    outcome = discover_ssdp_printers(std::chrono::milliseconds(1500));
  });
  scanner.join();
  ASSERT_TRUE(std::holds_alternative<std::vector<DiscoveredPrinter>>(outcome)) << std::get<std::string>(outcome);

  std::map<std::string, DiscoveredPrinter> by_ip;
  // Keyed by address so that the checks do not depend on the order in which answers arrived.
  for (auto& p : std::get<0>(outcome)) by_ip.emplace(p.ip, p);
  ASSERT_EQ(by_ip.size(), 3u);

  const auto& moon = by_ip.at("10.213.0.2");  // the first of its two answers wins
  EXPECT_EQ(moon.firmware_type, "klipper");
  EXPECT_EQ(moon.port, 7125);
  EXPECT_EQ(moon.name, "Linux Moonraker/0.8");

  const auto& bambu = by_ip.at("10.213.0.3");
  EXPECT_EQ(bambu.firmware_type, "bambu");
  EXPECT_EQ(bambu.port, 2021);
  EXPECT_EQ(bambu.serial, "01S00C9A0000001");

  const auto& prusa = by_ip.at("10.213.0.4");  // the blank answer did not end the scan
  EXPECT_EQ(prusa.firmware_type, "prusa_connect");
  // The single byte FF has become the three bytes EF BF BD, so the raw text is kept after
  // decoding, not before it.
  EXPECT_EQ(prusa.raw_headers, "HTTP/1.1 200 OK\r\nSERVER: Prusa\xEF\xBF\xBDLink\r\n\r\n");

  auto searches = devices.searches();
  ASSERT_EQ(searches.size(), 2u);
  EXPECT_EQ(searches[0].first, 1900);
  EXPECT_EQ(searches[1].first, 2021);
  for (const auto& [port, text] : searches) EXPECT_EQ(text, ssdp_search_text()) << port;
}

TEST(SsdpScan, TheLoopbackOnlyTestNetworkRefusesTheSearchUnsent) {
  NetnsPair net;
  REQUIRE_NETNS(net);
  Responder devices(net.peer_ns());
  std::variant<std::vector<DiscoveredPrinter>, std::string> outcome;
  // Switched on before the scanner starts and off after the join, so the whole scan runs under the
  // restriction and later tests do not inherit it.
  set_loopback_only_network(true);
  std::thread scanner([&] {
    ASSERT_TRUE(NetnsPair::enter(net.scan_ns()));
    outcome = discover_ssdp_printers(std::chrono::milliseconds(300));
  });
  scanner.join();
  set_loopback_only_network(false);
  ASSERT_TRUE(std::holds_alternative<std::string>(outcome));
  EXPECT_EQ(std::get<std::string>(outcome),
            "outgoing connection refused: the test network admits loopback only (ssdp://239.255.255.250)");
  // The responder was listening all along, so an empty list shows that the refusal came before any
  // datagram left.
  EXPECT_TRUE(devices.searches().empty());
}

TEST(SsdpScan, CommandAnswersAnEmptyArrayWhenNobodyAnswers) {
  NetnsPair net;
  REQUIRE_NETNS(net);
  nlohmann::ordered_json result;
  std::thread scanner([&] {
    ASSERT_TRUE(NetnsPair::enter(net.scan_ns()));
    // The runtime's threads are made here, so its blocking pool scans from inside the namespace.
    Runtime rt(2);
    testing::FakeApp app;
    SharedState state;
    CommandContext ctx{app, state, rt};
    // use_future turns the coroutine into a future, and get() blocks until it ends or rethrows its
    // exception. That keeps app, state and ctx alive for as long as the coroutine refers to them.
    result = boost::asio::co_spawn(rt.executor(), scan_lan_printers(ctx, CommandArgs(nlohmann::json::object())),
                                   boost::asio::use_future)
                 .get();
  });
  scanner.join();
  EXPECT_EQ(result, nlohmann::ordered_json::array());
}

}  // namespace
}  // namespace quorvane::printer
