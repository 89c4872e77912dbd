/*
 * Turns a posted JSON body into a WebhookPayload, and the finished record back into JSON or log
 * text. read_webhook_payload peeks at the first character and hands over to read_object or
 * read_array, which pass each value through read_field to the reader for its type. One Reader
 * carries the position through all of them, so each helper has to consume just its own value. A
 * failure travels up as a ReadFailure, gains the field's path on the way and becomes a returned
 * ReadError at the top.
 */
#include "webhook/webhook_payload.h"

#include <array>
#include <bitset>
#include <limits>

namespace quorvane::webhook {
namespace {

using json_reader::ErrorKind;
using json_reader::Number;
using json_reader::ReadError;
using json_reader::ReadFailure;
using json_reader::Reader;

// The order is shared: an index here is the case number in read_field, the position in the array
// form and the bit in read_object's `seen`. `source` has to stay at 0, where the check for the
// missing field looks.
constexpr std::array<std::string_view, 6> kFields = {"source",   "model_name", "filament_material",
                                                     "quantity", "order_id",   "notes"};
constexpr const char* kI32 = "i32";

int field_index(std::string_view key) {
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    if (kFields[i] == key) return static_cast<int>(i);
  }
  // Unknown names give -1, which read_field sends to its default case, so extra members are
  // skipped rather than refused.
  return -1;
}

// A text field; the optional ones accept null.
std::optional<std::string> read_text(Reader& r, bool optional) {
  auto p = r.peek_ws();
  // One character settles it: a value starting with 'n' can only be null, and parse_ident checks
  // the rest. For a required field, null falls through to the type error below.
  if (optional && p && *p == 'n') {
    r.eat();
    r.parse_ident("ull");
    return std::nullopt;
  }
  if (!p) r.fail_peek(ErrorKind::Eof, "EOF while parsing a value");
  if (*p == '"') {
    r.eat();
    return r.parse_string();
  }
  const std::string found = r.describe_unexpected();
  r.fail(ErrorKind::Data, "invalid type: " + found + ", expected a string");
}

std::optional<std::int32_t> read_quantity(Reader& r) {
  auto p = r.peek_ws();
  if (p && *p == 'n') {
    r.eat();
    r.parse_ident("ull");
    return std::nullopt;
  }
  if (!p) r.fail_peek(ErrorKind::Eof, "EOF while parsing a value");
  if (*p != '-' && !(*p >= '0' && *p <= '9')) {
    const std::string found = r.describe_unexpected();
    r.fail(ErrorKind::Data, "invalid type: " + found + ", expected " + kI32);
  }
  const bool negative = *p == '-';
  if (negative) r.eat();
  // The sign is already eaten, so the parser learns of it only through this flag.
  const Number n = r.parse_integer(!negative);
  constexpr auto lo = std::numeric_limits<std::int32_t>::min();
  constexpr auto hi = std::numeric_limits<std::int32_t>::max();
  switch (n.kind) {
    case Number::Kind::U64:
      // Out-of-range integers leave the switch for the "invalid value" failure below: 2147483647
      // is accepted, 2147483648 is not.
      if (n.u <= static_cast<std::uint64_t>(hi)) return static_cast<std::int32_t>(n.u);
      break;
    case Number::Kind::I64:
      if (n.i >= lo && n.i <= hi) return static_cast<std::int32_t>(n.i);
      break;
    case Number::Kind::F64:
      // An F64 number is reported as a wrong type, not as a value out of range.
      r.fail(ErrorKind::Data, "invalid type: " + json_reader::describe_number(n) + ", expected " + kI32);
  }
  r.fail(ErrorKind::Data, "invalid value: " + json_reader::describe_number(n) + ", expected " + kI32);
}

void read_field(Reader& r, WebhookPayload& out, int index) {
  switch (index) {
    // With `optional` false, read_text returns a string or fails, so there is a value to
    // dereference.
    case 0: out.source = *read_text(r, false); break;
    case 1: out.model_name = read_text(r, true); break;
    case 2: out.filament_material = read_text(r, true); break;
    case 3: out.quantity = read_quantity(r); break;
    case 4: out.order_id = read_text(r, true); break;
    case 5: out.notes = read_text(r, true); break;
    default: r.ignore_value();
  }
}

// A failure of the record as a whole is placed after the reader has tried to
// close the object or array (whitespace skipped, closing bracket consumed).
[[noreturn]] void record_failure(Reader& r, unsigned char close, const std::string& message) {
  auto p = r.peek_ws();
  if (p && *p == close) r.eat();
  throw ReadFailure(r.error_at(ErrorKind::Data, message, r.index()));
}

WebhookPayload read_object(Reader& r) {
  WebhookPayload out;
  r.enter();
  r.eat();
  std::bitset<6> seen;
  bool first = true;
  std::string key;
  while (r.next_key(first, key)) {
    const int index = field_index(key);
    // Checked before the colon and the value are read, so the second value is never parsed.
    // Unknown names have no bit and may repeat.
    if (index >= 0 && seen[static_cast<std::size_t>(index)]) {
      record_failure(r, '}', "duplicate field `" + key + "`");
    }
    r.parse_colon();
    try {
      read_field(r, out, index);
    } catch (ReadFailure& f) {
      // Caught by reference and rethrown with a bare throw, so the path set here reaches the
      // caller. A bad colon fails outside this try and gets no path here.
      f.error.path = key;
      throw;
    }
    // A null counts as seen too: "notes":null followed by "notes":"x" is a duplicate.
    if (index >= 0) seen.set(static_cast<std::size_t>(index));
  }
  // Only `source` is required; the other fields stay nullopt when absent.
  if (!seen[0]) record_failure(r, '}', "missing field `source`");
  r.leave();
  r.end_object();
  return out;
}

// Reads the record by position. All six elements must be there, with null for an absent optional
// one: ["a"] fails at i = 1 with "invalid length 1".
WebhookPayload read_array(Reader& r) {
  WebhookPayload out;
  r.enter();
  r.eat();
  bool first = true;
  for (int i = 0; i < 6; ++i) {
    if (!r.next_element(first)) {
      record_failure(r, ']',
                     "invalid length " + std::to_string(i) + ", expected struct WebhookPayload with 6 elements");
    }
    try {
      read_field(r, out, i);
    } catch (ReadFailure& f) {
      f.error.path = "[" + std::to_string(i) + "]";
      throw;
    }
  }
  r.leave();
  r.end_array();
  return out;
}

void append_json_string(std::string& out, std::string_view s) {
  static const char* hex = "0123456789abcdef";
  out.push_back('"');
  for (char ch : s) {
    // As unsigned, UTF-8 bytes from 0x80 up are not mistaken for control characters and pass
    // through unchanged.
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 0xF]);
        } else {
          out.push_back(ch);
        }
    }
  }
  out.push_back('"');
}

std::string optional_text(const std::optional<std::string>& v) {
  return v ? "Some(" + json_reader::quote_text(*v) + ")" : "None";
}

}  // namespace

std::variant<WebhookPayload, ReadError> read_webhook_payload(std::string_view body) {
  Reader r(body);
  try {
    auto p = r.peek_ws();
    // An empty or all-blank body ends here, as an Eof error rather than a Data one.
    if (!p) r.fail_peek(ErrorKind::Eof, "EOF while parsing a value");
    if (*p == '{') return read_object(r);
    if (*p == '[') return read_array(r);
    const std::string found = r.describe_unexpected();
    r.fail(ErrorKind::Data, "invalid type: " + found + ", expected struct WebhookPayload");
  } catch (const ReadFailure& f) { return f.error; }
}

std::string webhook_payload_json_text(const WebhookPayload& p) {
  std::string out = "{";
  auto text_member = [&](std::string_view name, const std::optional<std::string>& v) {
    // Longer than the opening brace means a member is already there, so a comma is due.
    if (out.size() > 1) out.push_back(',');
    append_json_string(out, name);
    out.push_back(':');
    if (v) append_json_string(out, *v);
    else out += "null";
  };
  text_member("source", p.source);
  text_member("model_name", p.model_name);
  text_member("filament_material", p.filament_material);
  // Written by hand because it is a number without quotes; its comma is fixed since `source`
  // always comes before it.
  out += ",\"quantity\":";
  out += p.quantity ? std::to_string(*p.quantity) : "null";
  text_member("order_id", p.order_id);
  text_member("notes", p.notes);
  out += "}";
  return out;
}

nlohmann::json webhook_payload_json(const WebhookPayload& p) {
  // Absent fields are written as null, not left out, so the object has the same six members for
  // every record.
  auto opt = [](const auto& v) { return v ? nlohmann::json(*v) : nlohmann::json(nullptr); };
  return nlohmann::json{
      {"source", p.source},          {"model_name", opt(p.model_name)}, {"filament_material", opt(p.filament_material)},
      {"quantity", opt(p.quantity)}, {"order_id", opt(p.order_id)},     {"notes", opt(p.notes)}};
}

std::string webhook_payload_text(const WebhookPayload& p) {
  return "WebhookPayload { source: " + json_reader::quote_text(p.source) +
         ", model_name: " + optional_text(p.model_name) + ", filament_material: " + optional_text(p.filament_material) +
         ", quantity: " + (p.quantity ? "Some(" + std::to_string(*p.quantity) + ")" : std::string("None")) +
         ", order_id: " + optional_text(p.order_id) + ", notes: " + optional_text(p.notes) + " }";
}

}  // namespace quorvane::webhook
