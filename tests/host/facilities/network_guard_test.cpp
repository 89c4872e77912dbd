// Test routing and the loopback-only guard, through the page's fetch and the
// native client: what the guard refuses never reaches a listener, and routed
// service names reach loopback TLS peers over the test CA only.
#include "harness.h"
#include "lib/http_client.h"
#include "lib/test_network.h"
#include "outside/tls_peer.h"
#include "support/private_network.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace quorvane::testing {
namespace {

constexpr const char* kLanAddress = kPrivateLanAddress;

struct GuardOff {
  ~GuardOff() {
    set_loopback_only_network(false);
    set_test_routing(std::nullopt, {});
  }
};

std::string redirect_to(const std::string& location) {
  return "HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

TEST(LoopbackGuard, RefusesEveryRoadOffLoopbackUnsent) {
  if (!enter_private_network()) GTEST_SKIP() << "network namespaces unavailable";
  GuardOff off;
  FacilityHarness h;
  Listener lan, fresh;
  auto url_of = [](const Listener& l) { return "http://" + std::string(kLanAddress) + ":" + std::to_string(l.port()); };
  const std::string fresh_url = url_of(fresh);
  ScriptedPeer printer({redirect_to(fresh_url + "/stolen?key=secret")});
  const std::string refused = "outgoing connection refused: the test network admits loopback only (";

  // The fixture sees a leak: without the guard the farm address is reached.
  auto leaked = h.call("http|fetch", {{"url", url_of(lan) + "/"}, {"timeoutMs", 2000}});
  ASSERT_TRUE(lan.reached()) << leaked.error;

  struct Case {
    const char* name;
    std::vector<std::string> routes;
    std::function<std::string()> attempt;  // the failure text
    std::string shown;                     // what the refusal names
  };
  auto page_fetch = [&](std::string url) {
    return [&h, url] { return h.call("http|fetch", {{"url", url}, {"timeoutMs", 5000}}).error; };
  };
  auto native_get = [](std::string url) {
    return [url] {
      HttpRequest req;
      req.url = url;  // the client follows redirects itself
      auto out = HttpClient(std::chrono::seconds(5)).perform(req);
      auto* f = std::get_if<HttpFailure>(&out);
      return f != nullptr && f->refused ? f->message : std::string("not refused by the guard");
    };
  };
  const std::vector<Case> cases = {
      {"public service name",
       {},
       page_fetch("https://api.openai.com/v1/models?key=secret"),
       "https://api.openai.com/v1/models"},
      {"private farm address", {}, page_fetch(fresh_url + "/api/printer"), fresh_url + "/api/printer"},
      {"connect-to entry off loopback",
       {"api.openai.com:443:" + std::string(kLanAddress) + ":" + std::to_string(fresh.port())},
       page_fetch("https://api.openai.com/v1/models"),
       "https://api.openai.com/v1/models"},
      {"redirect of a loopback peer", {}, page_fetch(printer.url("/status")), fresh_url + "/stolen"},
      {"redirect followed by the native client", {}, native_get(printer.url("/status")), fresh_url + "/stolen"},
  };
  set_loopback_only_network(true);
  for (const auto& c : cases) {
    set_test_routing(std::nullopt, c.routes);
    std::string error = c.attempt();
    EXPECT_EQ(error.rfind(refused, 0), 0u) << c.name << ": " << error;
    EXPECT_EQ(error, refused + c.shown + ")") << c.name;
    EXPECT_EQ(error.find("secret"), std::string::npos) << c.name << ": " << error;
    EXPECT_FALSE(fresh.reached()) << c.name;
  }
  // Loopback itself stays open under the guard.
  ScriptedPeer local({ScriptedPeer::reply(200, "{}")});
  auto ok = h.call("http|fetch", {{"url", local.url("/")}});
  EXPECT_TRUE(ok.ok) << ok.error;
}

TEST(TestRouting, ReadsTheEnvironmentKeepingOnlyLoopbackTargets) {
  struct Case {
    std::map<std::string, std::string> env;
    std::vector<std::string> kept;
    size_t problems;
    bool loopback_only;
    bool warns;
  };
  const std::vector<Case> cases = {
      {{}, {}, 0, false, false},
      {{{"QUORVANE_TEST_NETWORK", "loopback"}}, {}, 0, true, true},
      {{{"QUORVANE_TEST_CA_FILE", "/tmp/ca.pem"}}, {}, 0, false, true},
      {{{"QUORVANE_TEST_CONNECT_TO", "a.example:443:127.0.0.1:8443, b.example:443:[::1]:9443\n"}},
       {"a.example:443:127.0.0.1:8443", "b.example:443:[::1]:9443"},
       0,
       false,
       true},
      {{{"QUORVANE_TEST_CONNECT_TO", "a.example:443:10.0.0.5:443,b.example:443::443,c.example:443:127.0.0.9:1,junk"}},
       {"c.example:443:127.0.0.9:1"},
       3,
       false,
       true},
      {{{"QUORVANE_TEST_CONNECT_TO", "a.example:443:example.com:443"}, {"QUORVANE_TEST_NETWORK", "on"}},
       {},
       2,
       false,
       false},
  };
  for (const auto& c : cases) {
    auto reading = read_test_network([&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(reading.network.connect_to, c.kept);
    EXPECT_EQ(reading.problems.size(), c.problems);
    EXPECT_EQ(reading.network.loopback_only, c.loopback_only);
    std::ostringstream err;
    install_test_network(reading, err);
    const std::string text = err.str();
    size_t warnings = 0;
    for (size_t at = text.find("WARNING"); at != std::string::npos; at = text.find("WARNING", at + 1)) ++warnings;
    EXPECT_EQ(warnings, c.warns ? 1u : 0u) << text;
  }
  install_test_network({}, std::cerr);
}

TEST(TestRouting, AnAdmittedServiceNameReachesItsLoopbackPeerOverTheTestCaOnly) {
  GuardOff off;
  FacilityHarness h;
  TestPki pki;
  const std::vector<std::string> names = {"api.openai.com"};
  TlsServer good(pki.issue("good", "trusted", names));
  TlsServer rogue(pki.issue("rogue-peer", "rogue", names));
  ScriptedPeer trusted({ScriptedPeer::reply(200, R"({"data":[]})")}, good.opener());
  ScriptedPeer untrusted({ScriptedPeer::reply(200, "{}")}, rogue.opener());
  auto route_to = [&](int port) {
    const std::string ca = pki.ca_file();
    const std::string entry = "api.openai.com:443:127.0.0.1:" + std::to_string(port);
    std::map<std::string, std::string> env = {
        {"QUORVANE_TEST_CA_FILE", ca}, {"QUORVANE_TEST_CONNECT_TO", entry}, {"QUORVANE_TEST_NETWORK", "loopback"}};
    std::ostringstream err;
    install_test_network(read_test_network([&](const char* n) -> const char* {
                           auto it = env.find(n);
                           return it == env.end() ? nullptr : it->second.c_str();
                         }),
                         err);
  };

  route_to(trusted.port());
  auto r =
      h.call("http|fetch", {{"url", "https://api.openai.com/v1/models"}, {"headers", {{"Authorization", "Bearer k"}}}});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value["body"], R"({"data":[]})");
  ASSERT_EQ(trusted.seen().size(), 1u);
  EXPECT_EQ(trusted.seen()[0].head.rfind("GET /v1/models HTTP/1.1", 0), 0u);
  EXPECT_NE(trusted.seen()[0].head.find("\r\nHost: api.openai.com\r\n"), std::string::npos) << trusted.seen()[0].head;

  route_to(untrusted.port());
  auto refused = h.call("http|fetch", {{"url", "https://api.openai.com/v1/models"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.error.find("certificate"), std::string::npos) << refused.error;
  EXPECT_TRUE(untrusted.seen().empty());
}

}  // namespace
}  // namespace quorvane::testing
