#pragma once
// The portal's wire format: reading a raw request and laying out replies.
// Pure functions, no sockets, so the exact bytes can be tested directly.
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::portal {

// What the server takes from a request.
struct ParsedRequest {
  std::string method;                // first word of the request line
  std::string path;                  // second word, query included
  std::optional<std::string> token;  // from the first "Authorization: Bearer" line
};

// Decodes bytes as UTF-8, each invalid sequence becoming U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

// Parses decoded request text; never fails (unknown shapes give unknown routes).
ParsedRequest parse_portal_request(std::string_view text);

// The path up to, not including, its first "?".
std::string_view routing_path(std::string_view path);

// A complete reply: status line, the fixed headers, Content-Length, body.
std::string portal_http_response(std::string_view status, std::string_view body);

// The fixed reply to any OPTIONS request (187 bytes).
std::string_view preflight_response();

// True once `received` holds the blank line that ends the headers.
bool headers_complete(std::string_view received);

}  // namespace quorvane::portal
