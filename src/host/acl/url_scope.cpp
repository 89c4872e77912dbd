/*
 * Takes URLs and allow patterns apart and compares them, keeping no state between calls. parse_url
 * screens the raw text first, then lets libcurl parse it and reads the host, port and path back
 * from the handle. Patterns are split by hand, because '*' has a meaning there that a URL parser
 * does not know. url_matches then compares the two results field by field, which works because
 * both sides carry lower-case names and a filled-in default port.
 */
#include "host/acl/url_scope.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>

namespace quorvane::host {
namespace {

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// libcurl allocates the text it hands out, so it is copied and released with curl_free. A part
// that the URL lacks and a failed call both come back as nullopt.
std::optional<std::string> part(CURLU* u, CURLUPart which, unsigned flags = 0) {
  char* out = nullptr;
  if (curl_url_get(u, which, &out, flags) != CURLUE_OK || out == nullptr) return std::nullopt;
  std::string s(out);
  curl_free(out);
  return s;
}

// Scheme per RFC 3986: a letter, then letters, digits, '+', '-', '.'.
std::optional<std::string> scheme_of(std::string_view text) {
  auto colon = text.find(':');
  if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
  for (char c : text.substr(0, colon)) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  return lower(std::string(text.substr(0, colon)));
}

bool has_control_or_space(std::string_view text) {
  // Bytes are compared as unsigned: a UTF-8 byte such as 0xC3 would be negative as a signed char
  // and count as a control character.
  return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

// The authority as written: between "//" and the path, query or fragment.
std::string_view raw_authority(std::string_view rest) {
  // The caller has already checked for the leading "//"; removing two characters from a shorter
  // view would be undefined.
  rest.remove_prefix(2);
  return rest.substr(0, rest.find_first_of("/?#"));
}

// Readers disagree on these: a browser reads a backslash as '/', so
// "http://public\@127.0.0.1/" names "public" there and 127.0.0.1 here; a
// percent-escape in a host decodes differently from one resolver to the next.
bool ambiguous_authority(std::string_view authority) {
  if (authority.find('\\') != std::string_view::npos) return true;
  // The last '@' ends the user part, so "a@b@host" is judged by "host".
  auto at = authority.rfind('@');
  std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
  if (!host.empty() && host.front() == '[') return false;  // an IPv6 zone is written "%25"
  return host.find('%') != std::string_view::npos;
}

// A normalised host that is a bracketed IPv6 address or a plain name or IPv4
// address: letters, digits, '-', '_' and dots between non-empty labels.
bool plain_host(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return true;
  // One trailing dot, as in "example.com.", is legal in a full name. Dropping it first leaves "."
  // empty, which the next line refuses.
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);
  if (host.empty() || host.front() == '.' || host.find("..") != std::string_view::npos) return false;
  return host.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-_.") == std::string_view::npos;
}

long default_port(const std::string& scheme) {
  if (scheme == "https") return 443;
  if (scheme == "http") return 80;
  return 0;
}

}  // namespace

std::optional<ParsedUrl> parse_url(std::string_view text) {
  if (text.empty() || has_control_or_space(text)) return std::nullopt;
  auto scheme = scheme_of(text);
  if (!scheme) return std::nullopt;
  // Lower-casing keeps the length, so the scheme's size also fits the original text; the extra one
  // skips the colon.
  std::string_view rest = text.substr(scheme->size() + 1);
  if (rest.substr(0, 2) != "//") {
    // Opaque URLs (mailto:, tel:) carry no host to check; only the scheme matters.
    if (rest.empty()) return std::nullopt;
    // For "tel:123" the path becomes "123", while the host and the normalised text stay empty and
    // the port is 0.
    return ParsedUrl{*scheme, "", 0, std::string(rest)};
  }
  // This has to look at the text as written, since the parsed form no longer shows how the
  // authority was spelled.
  if (ambiguous_authority(raw_authority(rest))) return std::nullopt;
  Url u(curl_url());
  if (!u) return std::nullopt;
  // The view need not end in a null character, which libcurl's C interface requires.
  std::string owned(text);
  // The flag lets schemes through that libcurl cannot transfer itself; whether a scheme is allowed
  // is left to the patterns.
  if (curl_url_set(u.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) return std::nullopt;
  auto host = part(u.get(), CURLUPART_HOST);
  if (!host || host->empty() || !plain_host(lower(*host))) return std::nullopt;
  auto normalized = part(u.get(), CURLUPART_URL);
  if (!normalized) return std::nullopt;
  ParsedUrl out;
  out.scheme = *scheme;
  out.host = lower(*host);
  out.normalized = std::move(*normalized);
  // With this flag libcurl supplies the default port of a scheme it knows when the URL names none.
  // For other schemes the part is missing and default_port decides, giving 0 for an unknown one.
  auto port = part(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  out.port = port ? std::strtol(port->c_str(), nullptr, 10) : default_port(out.scheme);
  out.path = part(u.get(), CURLUPART_PATH).value_or("/");
  return out;
}

std::optional<std::string> resolve_url(std::string_view base, std::string_view location) {
  if (has_control_or_space(location)) return std::nullopt;
  Url u(curl_url());
  std::string b(base), l(location);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, b.c_str(), 0) != CURLUE_OK) return std::nullopt;
  if (curl_url_set(u.get(), CURLUPART_URL, l.c_str(), 0) != CURLUE_OK) return std::nullopt;
  return part(u.get(), CURLUPART_URL);
}

std::optional<UrlPattern> parse_url_pattern(std::string_view text) {
  auto scheme = scheme_of(text);
  if (!scheme) return std::nullopt;
  UrlPattern p;
  p.scheme = *scheme;
  std::string_view rest = text.substr(scheme->size() + 1);
  // Host, port and path stay unset in this form; url_matches returns before it would read them.
  if (rest == "*" || rest == "//*") {
    p.any_authority = true;
    return p;
  }
  if (rest.substr(0, 2) != "//") return std::nullopt;
  rest.remove_prefix(2);
  auto slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  p.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  auto colon = authority.rfind(':');
  if (colon != std::string_view::npos && authority.find(']') == std::string_view::npos) {
    p.port = std::strtol(std::string(authority.substr(colon + 1)).c_str(), nullptr, 10);
    authority = authority.substr(0, colon);
  } else {
    p.port = default_port(p.scheme);
  }
  p.host = lower(std::string(authority));
  if (p.host.empty() || p.host.find('*') != std::string::npos) return std::nullopt;
  return p;
}

// The scheme has to agree in every case. After that a local-network pattern looks at the host
// alone, and an any-authority pattern at nothing more; only the remaining patterns compare host,
// port and path.
bool url_matches(const UrlPattern& pattern, const ParsedUrl& url) {
  if (pattern.scheme != url.scheme) return false;
  if (pattern.local_network) return !url.host.empty() && is_local_network_host(url.host);
  if (pattern.any_authority) return true;
  if (pattern.host != url.host || pattern.port != url.port) return false;
  if (!pattern.path.empty() && pattern.path.back() == '*') {
    return url.path.compare(0, pattern.path.size() - 1, pattern.path, 0, pattern.path.size() - 1) == 0;
  }
  return pattern.path == url.path;
}

// Works on the text of the host, without any name lookup. Brackets, zone and trailing dot come off
// first, because inet_pton accepts none of them.
bool is_local_network_host(std::string_view raw) {
  std::string host = lower(std::string(raw));
  if (!host.empty() && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (auto pct = host.find('%'); pct != std::string::npos) host.resize(pct);  // IPv6 zone
  if (!host.empty() && host.back() == '.') host.pop_back();

  std::array<unsigned char, 16> a{};
  if (inet_pton(AF_INET, host.c_str(), a.data()) == 1) {
    // The mask keeps the upper four bits of the second byte, which covers 172.16 to 172.31: 31 is
    // 0x1f and gives 16, while 32 is 0x20 and gives 32.
    return a[0] == 127 || a[0] == 10 || (a[0] == 172 && (a[1] & 0xf0) == 16) || (a[0] == 192 && a[1] == 168) ||
           (a[0] == 169 && a[1] == 254);
  }
  if (inet_pton(AF_INET6, host.c_str(), a.data()) == 1) {
    static constexpr std::array<unsigned char, 16> loopback{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    if (a == loopback) return true;
    if ((a[0] & 0xfe) == 0xfc) return true;                  // fc00::/7 unique-local
    if (a[0] == 0xfe && (a[1] & 0xc0) == 0x80) return true;  // fe80::/10 link-local
    static constexpr unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(a.data(), mapped, 12) == 0) {
      char v4[INET_ADDRSTRLEN];
      inet_ntop(AF_INET, a.data() + 12, v4, sizeof v4);
      return is_local_network_host(v4);
    }
    return false;
  }
  if (host == "localhost") return true;
  // A name is admitted only as a multicast-DNS ".local" name, never by what it resolves to.
  return host.size() > 6 && host.compare(host.size() - 6, 6, ".local") == 0 &&
         host.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-.") == std::string::npos;
}

}  // namespace quorvane::host
