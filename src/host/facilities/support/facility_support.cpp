/*
 * Shared groundwork for facility operations: it reads typed values out of JSON arguments, wraps a
 * body into a handler, and converts base64 and UTF-8. The argument readers and the base64 decoder
 * report bad input by throwing FacilityError. When they run inside a handler's body, run_body
 * catches that and turns it into a failure reply, so a body can simply throw.
 */
#include "host/facilities/support/facility_support.h"

#include <boost/asio/post.hpp>

#include <array>

namespace quorvane::host {
namespace {

// Catches anything derived from std::exception, so errors thrown by the JSON library also become
// failure replies. `done` is called outside this try, by the handlers.
Reply run_body(const FacilityBody& body, const FacilityCall& call) {
  try {
    return Reply::success(body(call));
  } catch (const std::exception& e) { return Reply::failure(e.what()); }
}

}  // namespace

// A JSON null counts as present here and fails as not being a text, whereas the opt_ readers treat
// it as absent. An empty text is accepted.
std::string arg_text(const nlohmann::json& args, const char* key) {
  if (!args.is_object() || !args.contains(key)) throw FacilityError(std::string("missing argument ") + key);
  if (!args[key].is_string()) throw FacilityError(std::string("argument ") + key + " must be a text");
  return args[key].get<std::string>();
}

std::optional<std::string> opt_text(const nlohmann::json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || args[key].is_null()) return std::nullopt;
  return arg_text(args, key);
}

bool opt_bool(const nlohmann::json& args, const char* key, bool fallback) {
  if (!args.is_object() || !args.contains(key) || args[key].is_null()) return fallback;
  if (!args[key].is_boolean()) throw FacilityError(std::string("argument ") + key + " must be true or false");
  return args[key].get<bool>();
}

std::optional<std::uint64_t> opt_u64(const nlohmann::json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || args[key].is_null()) return std::nullopt;
  // The second test admits non-negative values stored as signed integers, which JSON built in code
  // can hold. So 5 passes in either form, while -1 and 5.0 are refused.
  if (!args[key].is_number_unsigned() && !(args[key].is_number_integer() && args[key].get<std::int64_t>() >= 0)) {
    throw FacilityError(std::string("argument ") + key + " must be a whole number of at least 0");
  }
  return args[key].get<std::uint64_t>();
}

// Absent, null and an empty list all give an empty result; one item that is not a text refuses the
// whole list.
std::vector<std::string> arg_text_list(const nlohmann::json& args, const char* key) {
  if (!args.is_object() || !args.contains(key) || args[key].is_null()) return {};
  const auto& v = args[key];
  if (!v.is_array()) throw FacilityError(std::string("argument ") + key + " must be a list of texts");
  std::vector<std::string> out;
  for (const auto& item : v) {
    if (!item.is_string()) throw FacilityError(std::string("argument ") + key + " must be a list of texts");
    out.push_back(item.get<std::string>());
  }
  return out;
}

FacilityHandler blocking_handler(Runtime* runtime, FacilityBody body) {
  return [runtime, body = std::move(body)](FacilityCall call, FacilityDone done) {
    // The task takes its own copy of `body`, because the handler can be called again while earlier
    // tasks are still queued. `done` runs on the pool's thread, and `runtime` must outlive the
    // handler.
    boost::asio::post(runtime->blocking_pool(),
                      [body, call = std::move(call), done = std::move(done)] { done(run_body(body, call)); });
  };
}

FacilityHandler inline_handler(FacilityBody body) {
  return [body = std::move(body)](FacilityCall call, FacilityDone done) { done(run_body(body, call)); };
}

std::string not_supported_text(std::string_view op) { return std::string(op) + " is not supported on this platform"; }

FacilityHandler not_supported_handler(std::string op) {
  return [text = not_supported_text(op)](FacilityCall, FacilityDone done) { done(Reply::failure(text)); };
}

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::string base64_encode(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups of three: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                 static_cast<unsigned char>(bytes[i + 2]);
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
  }
  // One byte is left over: "M" (0x4D) gives the indexes 19 and 16, thus "TQ==". Two left over, as
  // in "Ma", give "TWE=".
  if (i + 1 == bytes.size()) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
    out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
  }
  return out;
}

// Collects six bits per character and emits a byte once eight are there. For "TQ", acc is 19 * 64
// + 16 = 1232 with 12 bits; shifted right by 4 that is 77, "M". Older bits may overflow out of
// acc, since at most the lowest 12 are used.
std::string base64_decode(std::string_view text) {
  std::array<int, 256> value;
  value.fill(-1);
  for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kAlphabet[i])] = i;
  std::string out;
  unsigned acc = 0;
  int bits = 0;
  size_t padding = 0;
  for (char c : text) {
    if (c == '=') {
      ++padding;
      continue;
    }
    int v = value[static_cast<unsigned char>(c)];
    if (v < 0 || padding > 0) throw FacilityError("data is not valid base64");
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xff));
    }
  }
  // Six bits left over mean a final group of a single character, which cannot hold a byte. Padding
  // may be left out: "TQ" and "TQ==" both decode to "M".
  if (padding > 2 || bits >= 6) throw FacilityError("data is not valid base64");
  return out;
}

namespace {
// Length of the well-formed UTF-8 sequence at s[i], or 0.
size_t utf8_sequence(std::string_view s, size_t i) {
  auto c = static_cast<unsigned char>(s[i]);
  // The leading bits of the first byte give the length; a continuation byte in this place gives 0.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  unsigned cp = n == 1 ? c : n == 2 ? (c & 0x1f) : n == 3 ? (c & 0x0f) : (c & 0x07);
  for (size_t k = 1; k < n; ++k) {
    auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc >> 6) != 2) return 0;
    cp = (cp << 6) | (cc & 0x3f);
  }
  // Indexed by length, this is the smallest code point that needs so many bytes. C0 80 decodes to
  // 0, below 0x80, and is refused as overlong; ED A0 80 decodes to the surrogate 0xD800 and is
  // refused too.
  static constexpr unsigned min_for[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < min_for[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  return n;
}
}  // namespace

std::string to_valid_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t n = utf8_sequence(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      // Moves on by a single byte, so a valid character right after a bad byte survives. A cut-off
      // E2 82 becomes two replacement characters.
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    size_t n = utf8_sequence(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace quorvane::host
