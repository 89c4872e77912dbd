/*
 * Decides whether a request may be served, from its Host, token and Origin, stopping at the first
 * check that fails. The functions keep no state: the caller passes the port and token, and one
 * function builds the cookie name for both setting and reading the cookie.
 */
#include "host/headless/request_checks.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cctype>

namespace quorvane::host {
namespace {

bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Sizes are compared first because CRYPTO_memcmp reads token.size() bytes from both sides.
bool same_secret(std::string_view given, std::string_view token) {
  return given.size() == token.size() && CRYPTO_memcmp(given.data(), token.data(), token.size()) == 0;
}

// The port is part of the match: with port 8123, "localhost:8123" passes and a bare "localhost"
// does not.
bool host_allowed(std::string_view host, std::uint16_t port) {
  const std::string suffix = ":" + std::to_string(port);
  return iequals(host, "127.0.0.1" + suffix) || iequals(host, "localhost" + suffix);
}

// Values of `name` in "a=1&b=2" or "a=1; b=2" lists.
template <class Fn>
void for_each_pair(std::string_view list, char sep, Fn fn) {
  while (!list.empty()) {
    auto end = list.find(sep);
    auto item = list.substr(0, end);
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    // Splits at the first '=', so "a=b=c" gives "a" and "b=c"; an item without one is skipped.
    auto eq = item.find('=');
    if (eq != std::string_view::npos) fn(item.substr(0, eq), item.substr(eq + 1));
    if (end == std::string_view::npos) break;
    list.remove_prefix(end + 1);
  }
}

}  // namespace

std::string token_cookie_name(std::uint16_t port) { return "quorvane_token_" + std::to_string(port); }

std::string token_cookie(std::uint16_t port, std::string_view token) {
  return token_cookie_name(port) + "=" + std::string(token) + "; Path=/; HttpOnly; SameSite=Strict";
}

std::string_view target_path(std::string_view target) { return target.substr(0, target.find('?')); }

CheckResult check_request(const RequestFacts& facts, std::uint16_t port, std::string_view token) {
  CheckResult result;
  if (!host_allowed(facts.host, port)) {
    result.refusal = Refusal::Host;
    return result;
  }

  bool cookie_ok = false;
  const std::string cookie_name = token_cookie_name(port);
  // One matching pair is enough: a wrong duplicate before or after it does not undo the match.
  for_each_pair(facts.cookie, ';', [&](std::string_view name, std::string_view value) {
    if (name == cookie_name && same_secret(value, token)) cookie_ok = true;
  });
  bool query_ok = false;
  if (auto q = facts.target.find('?'); q != std::string_view::npos) {
    auto query = facts.target.substr(q + 1);
    query = query.substr(0, query.find('#'));
    for_each_pair(query, '&', [&](std::string_view name, std::string_view value) {
      if (name == "token" && same_secret(value, token)) query_ok = true;
    });
  }
  if (!cookie_ok && !query_ok) {
    result.refusal = Refusal::Token;
    return result;
  }
  // A request that already has the cookie gets no new one, even with the token in its query.
  result.token_in_query = query_ok && !cookie_ok;

  if (facts.websocket && facts.origin) {
    // The origin must repeat the Host as sent: a page on localhost cannot open the bridge by
    // 127.0.0.1.
    const std::string self = "http://" + std::string(facts.host);
    if (!iequals(*facts.origin, self)) {
      result.refusal = Refusal::Origin;
      return result;
    }
  }
  return result;
}

}  // namespace quorvane::host
