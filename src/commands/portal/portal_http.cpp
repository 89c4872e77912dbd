#include "commands/portal/portal_http.h"

#include <cstdint>
#include <vector>

namespace quorvane::portal {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool in(unsigned char c, unsigned char lo, unsigned char hi) { return c >= lo && c <= hi; }

// Length of the well-formed sequence starting at `s[i]`, or the length of its
// longest valid prefix negated (at least 1) when it is cut short or invalid.
int utf8_sequence(std::string_view s, size_t i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return 1;
  int need;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (in(b0, 0xC2, 0xDF)) need = 2;
  else if (b0 == 0xE0) {
    need = 3;
    lo = 0xA0;
  } else if (in(b0, 0xE1, 0xEC) || in(b0, 0xEE, 0xEF)) need = 3;
  else if (b0 == 0xED) {
    need = 3;
    hi = 0x9F;
  } else if (b0 == 0xF0) {
    need = 4;
    lo = 0x90;
  } else if (in(b0, 0xF1, 0xF3)) need = 4;
  else if (b0 == 0xF4) {
    need = 4;
    hi = 0x8F;
  } else return -1;
  int have = 1;
  for (; have < need; ++have) {
    if (i + have >= s.size()) return -have;
    const auto b = static_cast<unsigned char>(s[i + have]);
    const bool ok = have == 1 ? in(b, lo, hi) : in(b, 0x80, 0xBF);
    if (!ok) return -have;
  }
  return need;
}

// Decodes one code point of valid UTF-8 at `s[i]`, advancing `i`.
char32_t next_code_point(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  int len = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
  if (i + len > s.size()) len = 1;
  char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  i += len;
  return cp;
}

// The Unicode White_Space property.
bool is_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Splits on runs of white space, skipping leading white space.
std::vector<std::string_view> words(std::string_view s, size_t at_most) {
  std::vector<std::string_view> out;
  size_t i = 0, start = 0;
  bool in_word = false;
  while (i < s.size() && out.size() < at_most) {
    const size_t here = i;
    const bool space = is_space(next_code_point(s, i));
    if (space && in_word) out.push_back(s.substr(start, here - start));
    if (!space && !in_word) start = here;
    in_word = !space;
  }
  if (in_word && out.size() < at_most) out.push_back(s.substr(start));
  return out;
}

std::string_view trim(std::string_view s) {
  size_t begin = 0;
  while (begin < s.size()) {
    size_t next = begin;
    if (!is_space(next_code_point(s, next))) break;
    begin = next;
  }
  s.remove_prefix(begin);
  // Walk forward, remembering where the last non-space code point ended.
  size_t end = 0, i = 0;
  while (i < s.size()) {
    if (!is_space(next_code_point(s, i))) end = i;
  }
  return s.substr(0, end);
}

// Lines cut at LF; a CR right before the LF goes with it.
std::vector<std::string_view> lines(std::string_view s) {
  std::vector<std::string_view> out;
  while (!s.empty()) {
    size_t lf = s.find('\n');
    std::string_view line = s.substr(0, lf);
    if (lf != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (lf == std::string_view::npos) break;
    s.remove_prefix(lf + 1);
  }
  return out;
}

bool starts_with_ascii_nocase(std::string_view s, std::string_view lower_prefix) {
  if (s.size() < lower_prefix.size()) return false;
  for (size_t i = 0; i < lower_prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_prefix[i]) return false;
  }
  return true;
}

// The token of one header line, when it is an Authorization line with the Bearer scheme.
std::optional<std::string> bearer_token(std::string_view line) {
  if (!starts_with_ascii_nocase(line, "authorization:")) return std::nullopt;
  std::string_view value = line.substr(line.find(':') + 1);
  value = value.substr(0, value.find(':'));
  value = trim(value);
  constexpr std::string_view scheme = "Bearer ";
  if (!value.starts_with(scheme)) return std::nullopt;
  return std::string(trim(value.substr(scheme.size())));
}

}  // namespace

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const int n = utf8_sequence(bytes, i);
    if (n > 0) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      out.append(kReplacement);
      i += -n;
    }
  }
  return out;
}

ParsedRequest parse_portal_request(std::string_view text) {
  ParsedRequest req;
  const auto all = lines(text);
  const std::string_view request_line = all.empty() ? std::string_view{} : all.front();
  const auto w = words(request_line, 2);
  if (w.size() > 0) req.method = std::string(w[0]);
  if (w.size() > 1) req.path = std::string(w[1]);
  // The header lines only: the empty line ends them, and a body names no
  // credentials however its text reads.
  for (size_t i = 1; i < all.size() && !all[i].empty(); ++i) {
    if (auto token = bearer_token(all[i])) {
      req.token = std::move(token);
      break;
    }
  }
  return req;
}

std::string_view routing_path(std::string_view path) { return path.substr(0, path.find('?')); }

std::string portal_http_response(std::string_view status, std::string_view body) {
  std::string out;
  out.reserve(160 + body.size());
  out.append("HTTP/1.1 ").append(status).append("\r\n");
  out.append("Content-Type: application/json\r\n");
  out.append("Access-Control-Allow-Origin: *\r\n");
  out.append("Access-Control-Allow-Headers: Content-Type, Authorization\r\n");
  out.append("Content-Length: ").append(std::to_string(body.size())).append("\r\n");
  out.append("\r\n");
  out.append(body);
  return out;
}

std::string_view preflight_response() {
  static constexpr std::string_view reply =
      "HTTP/1.1 204 No Content\r\n"
      "Access-Control-Allow-Origin: *\r\n"
      "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
      "Access-Control-Allow-Headers: Content-Type, Authorization\r\n"
      "Content-Length: 0\r\n"
      "\r\n";
  return reply;
}

bool headers_complete(std::string_view received) {
  // An empty line: at the very start, or a line feed followed by an optional
  // carriage return and another line feed.
  if (received.starts_with("\n") || received.starts_with("\r\n")) return true;
  for (size_t lf = received.find('\n'); lf != std::string_view::npos; lf = received.find('\n', lf + 1)) {
    size_t next = lf + 1;
    if (next < received.size() && received[next] == '\r') ++next;
    if (next < received.size() && received[next] == '\n') return true;
  }
  return false;
}

}  // namespace quorvane::portal
