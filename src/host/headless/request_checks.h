#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::host {

// What the checks look at in one request.
struct RequestFacts {
  std::string_view host;                   // the Host header
  std::string_view target;                 // request target, with its query
  std::string_view cookie;                 // the Cookie header ("" when absent)
  std::optional<std::string_view> origin;  // the Origin header, when sent
  bool websocket = false;                  // a WebSocket upgrade
};

// Why a request was refused; checked in this order.
enum class Refusal { None, Host, Token, Origin };

struct CheckResult {
  Refusal refusal = Refusal::None;
  bool token_in_query = false;  // the token came in the query: answer with the cookie
};

// Host (127.0.0.1 or localhost with this port), then the token (cookie or
// `token` query, compared in constant time), then, for a WebSocket, the Origin
// (absent, or this origin). Every refusal is answered 403.
CheckResult check_request(const RequestFacts& facts, std::uint16_t port, std::string_view token);

// The cookie that carries the token; named per port because cookies are not
// kept apart by port.
std::string token_cookie_name(std::uint16_t port);
std::string token_cookie(std::uint16_t port, std::string_view token);

// The path of a request target without its query.
std::string_view target_path(std::string_view target);

}  // namespace quorvane::host
