#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// The JSON shapes a command parameter can take.
enum class ArgKind {
  Text,      // string
  U16,       // unsigned 16-bit number
  U64,       // unsigned 64-bit number
  TextList,  // array of strings
  TextMap,   // object of string values
  Object,    // a record object, checked further by the ArgSpec's `check`
  Any,       // any JSON value
};

// Describes a record-shaped argument: returns the reader's description of the
// mismatch, or nullopt when the value fits.
using ShapeCheck = std::optional<std::string> (*)(const nlohmann::json&);

struct ArgSpec {
  std::string_view key;  // camelCase key in the arguments object
  ArgKind kind;
  bool optional = false;
  ShapeCheck check = nullptr;
};

// Describes why `value` does not fit `kind`, in the reader's words
// ("invalid type: string \"5\", expected u64"), or nullopt when it fits.
std::optional<std::string> describe_mismatch(const nlohmann::json& value, ArgKind kind);

// A short text naming a JSON value for mismatch descriptions ("string \"5\"", "integer `-1`").
std::string describe_value(const nlohmann::json& value);

// The arguments of one call after the dispatcher checked them against the
// command's specs: required keys are present and every present key has its shape.
class CommandArgs {
 public:
  explicit CommandArgs(nlohmann::json args) : args_(std::move(args)) {}

  std::string text(std::string_view key) const;
  std::optional<std::string> opt_text(std::string_view key) const;
  std::uint16_t u16(std::string_view key) const;
  std::uint64_t u64(std::string_view key) const;
  std::optional<std::uint64_t> opt_u64(std::string_view key) const;
  std::vector<std::string> text_list(std::string_view key) const;
  std::map<std::string, std::string> text_map(std::string_view key) const;
  // The raw value (Object or Any kinds); null when absent.
  const nlohmann::json& value(std::string_view key) const;
  bool has(std::string_view key) const;

  const nlohmann::json& raw() const { return args_; }

 private:
  const nlohmann::json* find(std::string_view key) const;
  nlohmann::json args_;
};

}  // namespace quorvane
