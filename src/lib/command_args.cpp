/*
 * Checks JSON command arguments against the expected shapes and reads them out as C++ values.
 * describe_mismatch picks a rule by ArgKind and builds its refusal text with describe_value. The
 * CommandArgs getters look keys up through find and convert without checking shapes again, so the
 * checks have to come first.
 */
#include "lib/command_args.h"

#include <limits>

namespace quorvane {

using nlohmann::json;

std::string describe_value(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer: return "integer `" + v.dump() + "`";
    case json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case json::value_t::number_float: return "floating point `" + v.dump() + "`";
    // dump() already adds the quotes and escapes, so strings get no backticks.
    case json::value_t::string: return "string " + v.dump();
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "value";
  }
}

namespace {

std::optional<std::string> expect(const json& v, const char* expected) {
  return "invalid type: " + describe_value(v) + ", expected " + expected;
}

// A number of the wrong size or sign is an "invalid value", anything else an "invalid type". For
// u16, 70000 and -1 give the former, 5.0 the latter.
std::optional<std::string> unsigned_in_range(const json& v, std::uint64_t max, const char* name) {
  // A json built from a signed C++ integer is stored as number_integer even when it is not
  // negative, so both forms are accepted.
  if (v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0)) {
    if (v.get<std::uint64_t>() <= max) return std::nullopt;
    return "invalid value: " + describe_value(v) + ", expected " + name;
  }
  if (v.is_number_integer()) { return "invalid value: " + describe_value(v) + ", expected " + name; }
  return expect(v, name);
}

}  // namespace

std::optional<std::string> describe_mismatch(const json& v, ArgKind kind) {
  switch (kind) {
    case ArgKind::Text:
      if (v.is_string()) return std::nullopt;
      return expect(v, "a string");
    case ArgKind::U16: return unsigned_in_range(v, std::numeric_limits<std::uint16_t>::max(), "u16");
    case ArgKind::U64: return unsigned_in_range(v, std::numeric_limits<std::uint64_t>::max(), "u64");
    case ArgKind::TextList:
      if (!v.is_array()) return expect(v, "a sequence");
      // The first bad element ends the check and is described without its position: ["a", 5] gives
      // "invalid type: integer `5`, expected a string".
      for (const auto& e : v) {
        if (!e.is_string()) return expect(e, "a string");
      }
      return std::nullopt;
    case ArgKind::TextMap:
      if (!v.is_object()) return expect(v, "a map");
      for (const auto& [k, e] : v.items()) {
        if (!e.is_string()) return expect(e, "a string");
      }
      return std::nullopt;
    case ArgKind::Object:
      if (v.is_object()) return std::nullopt;
      return expect(v, "a map");
    case ArgKind::Any: return std::nullopt;
  }
  return std::nullopt;
}

// An explicit null counts as absent, so has() is false and the opt_ getters return nullopt for it.
const json* CommandArgs::find(std::string_view key) const {
  if (!args_.is_object()) return nullptr;
  auto it = args_.find(std::string(key));
  if (it == args_.end() || it->is_null()) return nullptr;
  return &*it;
}

bool CommandArgs::has(std::string_view key) const { return find(key) != nullptr; }

// Needs a key that is present and not null, as the pointer from find is dereferenced directly.
std::string CommandArgs::text(std::string_view key) const { return find(key)->get<std::string>(); }

std::optional<std::string> CommandArgs::opt_text(std::string_view key) const {
  const json* v = find(key);
  if (v == nullptr) return std::nullopt;
  return v->get<std::string>();
}

// get() narrows without a range check; the U16 rule's limit of 65535 keeps the value intact.
std::uint16_t CommandArgs::u16(std::string_view key) const { return find(key)->get<std::uint16_t>(); }
std::uint64_t CommandArgs::u64(std::string_view key) const { return find(key)->get<std::uint64_t>(); }

std::optional<std::uint64_t> CommandArgs::opt_u64(std::string_view key) const {
  const json* v = find(key);
  if (v == nullptr) return std::nullopt;
  return v->get<std::uint64_t>();
}

std::vector<std::string> CommandArgs::text_list(std::string_view key) const {
  return find(key)->get<std::vector<std::string>>();
}

std::map<std::string, std::string> CommandArgs::text_map(std::string_view key) const {
  return find(key)->get<std::map<std::string, std::string>>();
}

const json& CommandArgs::value(std::string_view key) const {
  // Static, so the reference returned for an absent key stays valid after the call.
  static const json null_value;
  const json* v = find(key);
  return v == nullptr ? null_value : *v;
}

}  // namespace quorvane
