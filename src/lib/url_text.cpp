/*
 * Takes a URL apart with libcurl and joins again only the parts that messages may show. Text that
 * libcurl refuses, or that yields no scheme or host, goes through a plain text cut instead, so the
 * caller gets a string either way.
 */
#include "lib/url_text.h"

#include <curl/curl.h>

#include <memory>
#include <optional>

namespace quorvane {
namespace {

struct UrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::optional<std::string> part(CURLU* u, CURLUPart which) {
  char* out = nullptr;
  if (curl_url_get(u, which, &out, 0) != CURLUE_OK || out == nullptr) return std::nullopt;
  std::string s(out);
  // libcurl allocated the text, so it is copied first and then released with curl_free.
  curl_free(out);
  return s;
}

// For text the URL parser refuses: cut at the query or fragment and drop
// whatever stands before an '@' in the authority.
std::string strip_by_text(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  auto start = url.find("://");
  if (start == std::string_view::npos) return std::string(url);
  start += 3;
  auto end = url.find_first_of("/\\", start);
  std::string_view authority = url.substr(start, end == std::string_view::npos ? url.npos : end - start);
  auto at = authority.rfind('@');
  if (at == std::string_view::npos) return std::string(url);
  return std::string(url.substr(0, start)) + std::string(url.substr(start + at + 1));
}

}  // namespace

std::string url_for_messages(std::string_view url) {
  std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
  // curl_url_set needs a terminating NUL, which a string_view does not promise.
  std::string owned(url);
  if (!u || curl_url_set(u.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return strip_by_text(url);
  }
  auto scheme = part(u.get(), CURLUPART_SCHEME);
  auto host = part(u.get(), CURLUPART_HOST);
  if (!scheme || !host) return strip_by_text(url);
  std::string out = *scheme + "://" + *host;
  if (auto port = part(u.get(), CURLUPART_PORT)) out += ":" + *port;
  return out + part(u.get(), CURLUPART_PATH).value_or("/");
}

}  // namespace quorvane
