// What an HTTP server needs to serve the web content as a web application:
// the client's accepted codings, the caching rule per file and the validator check.
#include "host/assets/assets.h"

#include <algorithm>
#include <cctype>

namespace quorvane::host {
namespace {

// Returns a view into the caller's text, so the result is valid only as long as that text is.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters from b as a has. The
  // casts are needed since std::tolower is undefined for a negative char.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A q parameter of zero ("q=0", "q=0.0", "q=0.000") refuses the coding.
bool refused(std::string_view params) {
  // Other parameters are skipped until the first q, which alone decides: "level=1;q=0.0" is
  // refused at its second parameter.
  while (!params.empty()) {
    auto semi = params.find(';');
    auto param = trim(params.substr(0, semi));
    params = semi == std::string_view::npos ? std::string_view{} : params.substr(semi + 1);
    if (param.size() < 2 || std::tolower(static_cast<unsigned char>(param[0])) != 'q' || param[1] != '=') continue;
    auto value = trim(param.substr(2));
    // Only zeros and dots mean zero: "0.0" has no other character and refuses, "0.5" has a 5 and
    // does not. An empty value refuses nothing.
    return !value.empty() && value.find_first_not_of("0.") == std::string_view::npos;
  }
  return false;
}

template <typename Fn>
void for_each_list_item(std::string_view header, Fn fn) {
  // Each turn cuts one item off the front, and a missing comma empties the header, which ends the
  // loop. Blank items are dropped, so "br,,gzip" gives two calls.
  while (!header.empty()) {
    auto comma = header.find(',');
    auto item = trim(header.substr(0, comma));
    header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
    if (!item.empty()) fn(item);
  }
}

}  // namespace

AcceptedEncodings parse_accept_encoding(std::string_view header) {
  AcceptedEncodings out;
  bool br_named = false;
  bool gzip_named = false;
  bool any = false;
  for_each_list_item(header, [&](std::string_view item) {
    auto semi = item.find(';');
    auto name = trim(item.substr(0, semi));
    // A bare name passes an empty parameter list, which refused() answers with false, so it counts
    // as accepted.
    bool ok = !refused(semi == std::string_view::npos ? std::string_view{} : item.substr(semi + 1));
    if (equals_ignoring_case(name, "br")) {
      br_named = true;
      out.brotli = ok;
    } else if (equals_ignoring_case(name, "gzip") || equals_ignoring_case(name, "x-gzip")) {
      gzip_named = true;
      out.gzip = ok;
    } else if (name == "*") {
      any = ok;
    }
  });
  // The wildcard is applied only after the whole list is read, because it covers just the codings
  // the header did not name, wherever it stands. "*, br;q=0" therefore ends with gzip on and
  // brotli off.
  if (any) {
    if (!br_named) out.brotli = true;
    if (!gzip_named) out.gzip = true;
  }
  return out;
}

std::string_view cache_control_for(std::string_view path) {
  path = path.substr(0, path.find_first_of("?#"));
  // The search is pinned to position 0, which makes it a prefix test. 31536000 seconds are 365
  // days.
  if (path.rfind("/assets/", 0) == 0) return "max-age=31536000, immutable";
  return "no-cache";
}

bool etag_matches(std::string_view if_none_match, std::string_view etag) {
  // Drops the weak mark, so W/"abc" and "abc" compare equal.
  auto opaque = [](std::string_view tag) { return tag.rfind("W/", 0) == 0 ? tag.substr(2) : tag; };
  bool found = false;
  for_each_list_item(if_none_match, [&](std::string_view item) {
    if (item == "*" || opaque(item) == opaque(etag)) found = true;
  });
  return found;
}

}  // namespace quorvane::host
