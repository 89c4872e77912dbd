/*
 * Turns the credentials text into typed values and supplies the encoding helpers for the service
 * requests. Parsing comes first, then the platform name decides which keys are required. Values
 * are checked here, before a request is built, so a missing key or a bad domain stops the command
 * without network traffic. The helpers keep no state and work on their arguments alone.
 */
#include "commands/accounting/service_request.h"

#include "lib/command_error.h"
#include "lib/json_reader.h"

#include <cctype>

namespace quorvane::accounting {

nlohmann::json parse_credentials(const std::string& text) {
  auto parsed = json_reader::parse_document(text);
  if (auto* error = std::get_if<json_reader::ReadError>(&parsed)) {
    throw CommandError("Invalid credentials JSON: " + error->text());
  }
  return std::get<nlohmann::json>(parsed);
}

namespace {

// A missing key, a value of another type and credentials that are not an object all end in the
// same "missing" error; an empty string is accepted.
std::string key_text(const nlohmann::json& credentials, const char* key) {
  if (credentials.is_object()) {
    auto it = credentials.find(key);
    if (it != credentials.end() && it->is_string()) return it->get<std::string>();
  }
  throw CommandError(std::string("missing ") + key);
}

bool plain_host_label(const std::string& s) {
  // 63 characters is the DNS limit for one label. Dots, slashes, colons and "@" fail the loop
  // below, so the value cannot change the host's parent domain.
  if (s.empty() || s.size() > 63 || s.front() == '-' || s.back() == '-') return false;
  for (unsigned char c : s) {
    if (std::isalnum(c) == 0 && c != '-') return false;
  }
  return true;
}

}  // namespace

std::optional<ServiceCredentials> read_credentials(const std::string& platform, const nlohmann::json& credentials) {
  ServiceCredentials c;
  c.name = platform;
  if (platform == "wfirma") {
    c.service = Service::Wfirma;
    c.api_key = key_text(credentials, "api_key");
  } else if (platform == "ifirma") {
    c.service = Service::Ifirma;
    c.login = key_text(credentials, "login");
    c.api_key = key_text(credentials, "api_key");
  } else if (platform == "fakturownia") {
    c.service = Service::Fakturownia;
    c.api_token = key_text(credentials, "api_token");
    c.domain = key_text(credentials, "domain");
    if (!plain_host_label(c.domain)) throw CommandError("invalid domain: expected one host label");
  } else {
    // An unknown name is not an error here; each caller decides how to report it.
    return std::nullopt;
  }
  return c;
}

std::string account_base(const ServiceHosts& hosts, const std::string& domain) {
  std::string base = hosts.fakturownia;
  auto at = base.find("{domain}");
  // 8 is the length of "{domain}". An address without the placeholder is used as it stands.
  if (at != std::string::npos) base.replace(at, 8, domain);
  return base;
}

std::string basic_authorization(const std::string& login, const std::string& password) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const std::string in = login + ":" + password;
  std::string out;
  // Three bytes become four characters of 6 bits each, and "=" fills what the last group lacks:
  // "a:b" gives "YTpi", "a:bc" gives "YTpiYw==".
  for (std::size_t i = 0; i < in.size(); i += 3) {
    unsigned n = static_cast<unsigned char>(in[i]) << 16;
    if (i + 1 < in.size()) n |= static_cast<unsigned char>(in[i + 1]) << 8;
    if (i + 2 < in.size()) n |= static_cast<unsigned char>(in[i + 2]);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += i + 1 < in.size() ? kAlphabet[(n >> 6) & 63] : '=';
    out += i + 2 < in.size() ? kAlphabet[n & 63] : '=';
  }
  return "Basic " + out;
}

std::string percent_encode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Works byte by byte, unsigned so that the shift below stays within 0 to 15: "/" becomes "%2F",
  // and a two-byte UTF-8 letter becomes two escapes.
  for (unsigned char c : text) {
    if (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace quorvane::accounting
