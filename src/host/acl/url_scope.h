#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::host {

// A URL taken apart by the same parser the HTTP client uses, so what is
// checked is what would be contacted. Scheme and host are lower case.
struct ParsedUrl {
  std::string scheme;
  std::string host;  // empty for URLs without an authority (mailto:, tel:)
  long port = 0;     // the scheme's default port when none is given
  std::string path;
  // The URL as the parser normalised it (percent-escapes in the host decoded,
  // default forms applied): what is checked is what is sent.
  std::string normalized;
};

// Nullopt when the text is not a well-formed absolute URL, or when parsers
// could read its authority differently (a backslash before the path, a
// percent-escape in the host, a host that is no plain name or address).
std::optional<ParsedUrl> parse_url(std::string_view text);

// Resolves a redirect's Location against the URL that answered it.
std::optional<std::string> resolve_url(std::string_view base, std::string_view location);

// An allow entry such as "https://api.example.com/*", "http://*" or "mailto:*".
struct UrlPattern {
  std::string scheme;
  bool any_authority = false;  // "scheme://*" or "scheme:*"
  std::string host;
  long port = 0;
  std::string path;            // ending in '*' matches by prefix
  bool local_network = false;  // host must be a loopback/private/link-local address or .local name
};

std::optional<UrlPattern> parse_url_pattern(std::string_view text);

bool url_matches(const UrlPattern& pattern, const ParsedUrl& url);

// Loopback, private (10/8, 172.16/12, 192.168/16), link-local, unique-local
// addresses, "localhost" and ".local" names: the machines of the farm's network.
bool is_local_network_host(std::string_view host);

}  // namespace quorvane::host
