/*
 * Checks the decision whether a request may be served, as a plain function on its host, target,
 * cookie and origin; no socket is opened. Each table row gives the facts and the expected refusal.
 * The order is part of the contract: host first, then token, then origin, so a request wrong in
 * several ways reports the earliest.
 */
#include "host/headless/request_checks.h"

#include <gtest/gtest.h>

namespace quorvane::host {
namespace {

// The rows spell this port out in their host and origin strings, so a new value has to be changed
// there too.
constexpr std::uint16_t kPort = 47400;
const std::string kToken(64, 'a');

struct Case {
  const char* name;
  RequestFacts facts;
  Refusal refusal;
  // True when the token was taken from the address and no valid cookie came with it.
  bool token_in_query = false;
};

TEST(RequestChecks, HostThenTokenThenOriginEachWithItsOwnRefusal) {
  const std::string good_cookie = "x=1; " + token_cookie_name(kPort) + "=" + kToken;
  // The right token under the neighbouring port's cookie name: it must not count, since browsers
  // send cookies to a host whatever its port.
  const std::string other_port_cookie = token_cookie_name(47401) + "=" + kToken;
  const std::string query = "/?token=" + kToken;
  const std::string bridge_query = "/bridge?a=1&token=" + kToken;
  const std::vector<Case> cases = {
      {"query token", {"127.0.0.1:47400", query, ""}, Refusal::None, true},
      {"cookie token", {"127.0.0.1:47400", "/assets/a.js", good_cookie}, Refusal::None},
      {"localhost any case", {"LocalHost:47400", "/", good_cookie}, Refusal::None},
      {"both: the cookie is there already", {"127.0.0.1:47400", query, good_cookie}, Refusal::None, false},
      {"foreign host", {"evil.example:47400", query, good_cookie}, Refusal::Host},
      {"right host, wrong port", {"127.0.0.1:47401", query, good_cookie}, Refusal::Host},
      {"host without port", {"127.0.0.1", query, good_cookie}, Refusal::Host},
      {"no host", {"", query, good_cookie}, Refusal::Host},
      {"bad host wins over bad token", {"evil.example", "/", ""}, Refusal::Host},
      {"no token", {"127.0.0.1:47400", "/", ""}, Refusal::Token},
      {"wrong token", {"127.0.0.1:47400", "/?token=" + std::string(64, 'b'), ""}, Refusal::Token},
      {"token prefix", {"127.0.0.1:47400", "/?token=" + kToken.substr(0, 63), ""}, Refusal::Token},
      {"token of another port's cookie", {"127.0.0.1:47400", "/", other_port_cookie}, Refusal::Token},
      {"token in another parameter", {"127.0.0.1:47400", "/?xtoken=" + kToken, ""}, Refusal::Token},
      {"ws without origin", {"127.0.0.1:47400", bridge_query, "", std::nullopt, true}, Refusal::None, true},
      {"ws same origin", {"127.0.0.1:47400", "/bridge", good_cookie, "http://127.0.0.1:47400", true}, Refusal::None},
      {"ws foreign origin", {"127.0.0.1:47400", "/bridge", good_cookie, "http://evil.example", true}, Refusal::Origin},
      {"ws other port origin",
       {"127.0.0.1:47400", "/bridge", good_cookie, "http://127.0.0.1:47401", true},
       Refusal::Origin},
      {"ws null origin", {"127.0.0.1:47400", "/bridge", good_cookie, "null", true}, Refusal::Origin},
      {"bad token wins over bad origin",
       {"127.0.0.1:47400", "/bridge", "", "http://evil.example", true},
       Refusal::Token},
  };
  for (const auto& c : cases) {
    auto r = check_request(c.facts, kPort, kToken);
    EXPECT_EQ(r.refusal, c.refusal) << c.name;
    // Compared only for accepted requests; a refused row's default of false says nothing about the
    // result.
    if (c.refusal == Refusal::None) EXPECT_EQ(r.token_in_query, c.token_in_query) << c.name;
  }
}

TEST(RequestChecks, CookieIsHttpOnlyStrictAndPerPort) {
  EXPECT_EQ(token_cookie(47400, "t"), "quorvane_token_47400=t; Path=/; HttpOnly; SameSite=Strict");
}

}  // namespace
}  // namespace quorvane::host
