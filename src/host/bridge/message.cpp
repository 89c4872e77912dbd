#include "host/bridge/message.h"

namespace quorvane::host {
namespace {

using nlohmann::json;

// Replaces invalid UTF-8 instead of throwing: a value from the file system
// must not take the reply down with it.
template <class J>
std::string dump(const J& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<std::vector<std::uint8_t>> decode_base64(std::string_view in) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
  };
  std::vector<std::uint8_t> out;
  out.reserve(in.size() * 3 / 4);
  unsigned acc = 0;
  int bits = 0;
  for (char c : in) {
    if (c == '=') break;
    int v = value(c);
    if (v < 0) return std::nullopt;
    acc = (acc << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFF));
    }
  }
  return out;
}

// How far into a refused message its id is looked for.
constexpr std::size_t kIdScanBytes = 256;

// The id of a message the parser refused, read from its first member as the
// page's client writes it ({"id":7,...}), so that the refusal settles the call
// that sent it (a text cut inside a surrogate pair makes the rest unreadable);
// null when the message does not begin so within the first bytes.
json leading_id(std::string_view text) {
  text = text.substr(0, kIdScanBytes);
  std::size_t at = 0;
  auto skip_space = [&] {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r')) ++at;
  };
  auto take = [&](std::string_view token) {
    skip_space();
    if (text.substr(at, token.size()) != token) return false;
    at += token.size();
    return true;
  };
  if (!take("{") || !take("\"id\"") || !take(":")) return nullptr;
  skip_space();
  const std::size_t start = at;
  if (at < text.size() && text[at] == '"') {
    // A string id without escapes; anything else is left to the parser it failed.
    ++at;
    while (at < text.size() && text[at] != '"' && text[at] != '\\' && static_cast<unsigned char>(text[at]) >= 0x20)
      ++at;
    if (at >= text.size() || text[at] != '"') return nullptr;
    ++at;
  } else {
    if (at < text.size() && text[at] == '-') ++at;
    const std::size_t digits = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == digits) return nullptr;
  }
  const std::size_t end = at;
  if (!take(",") && !take("}")) return nullptr;
  json id = json::parse(text.substr(start, end - start), nullptr, false);
  if (!(id.is_number_integer() || id.is_string())) return nullptr;
  return id;
}

}  // namespace

std::variant<BridgeCall, BridgeRefusal> parse_call(std::string_view text) {
  if (text.size() > kMaxBridgeMessage) {
    return BridgeRefusal{leading_id(text), "bridge message refused: larger than 64 MiB"};
  }
  // The parser itself keeps no call stack; a container past the bound is
  // dropped unbuilt, and the message is refused once its id is known.
  bool too_deep = false;
  auto bound = [&too_deep](int depth, json::parse_event_t event, json&) {
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
        depth >= kMaxBridgeDepth) {
      too_deep = true;
      return false;
    }
    return true;
  };
  json msg = json::parse(text, bound, false);
  if (msg.is_discarded()) return BridgeRefusal{leading_id(text), "bridge message is not JSON"};
  if (!msg.is_object()) return BridgeRefusal{nullptr, "bridge message is not a JSON object"};
  auto id = msg.find("id");
  if (id == msg.end() || !(id->is_number_integer() || id->is_string())) {
    return BridgeRefusal{nullptr, "bridge message has no id"};
  }
  if (too_deep) {
    return BridgeRefusal{
        *id, "bridge message refused: nested deeper than " + std::to_string(kMaxBridgeDepth) + " arrays and objects"};
  }
  auto cmd = msg.find("cmd");
  if (cmd == msg.end() || !cmd->is_string() || cmd->get_ref<const std::string&>().empty()) {
    return BridgeRefusal{*id, "bridge message names no command"};
  }
  BridgeCall call{*id, cmd->get<std::string>(), json::object()};
  if (auto bytes = msg.find("bytes"); bytes != msg.end()) {
    auto decoded = bytes->is_string() ? decode_base64(bytes->get_ref<const std::string&>()) : std::nullopt;
    if (!decoded) return BridgeRefusal{*id, "bridge message has a bytes payload that is not base64"};
    call.payload = std::move(*decoded);
  } else if (auto args = msg.find("args"); args != msg.end() && !args->is_null()) {
    call.payload = std::move(*args);
  }
  return call;
}

std::string reply_text(const json& id, const Reply& reply) {
  std::string out = "{\"id\":" + dump(id);
  if (reply.ok) {
    out += ",\"ok\":" + dump(reply.value);
  } else {
    out += ",\"err\":" + dump(json(reply.error));
  }
  out += '}';
  return out;
}

std::string event_text(const std::string& event, const json& payload) {
  return "{\"event\":" + dump(json(event)) + ",\"payload\":" + dump(payload) + "}";
}

}  // namespace quorvane::host
