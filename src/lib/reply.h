#pragma once
#include <nlohmann/json.hpp>

#include <string>
#include <utility>

namespace quorvane {

// The answer to one call: a JSON value, or one error text.
struct Reply {
  bool ok = true;
  // Field order is kept: records list their fields in declaration order;
  // objects assembled at run time come from nlohmann::json, whose keys are sorted.
  nlohmann::ordered_json value;  // meaningful when ok
  std::string error;             // meaningful when !ok

  static Reply success(nlohmann::ordered_json v) { return Reply{true, std::move(v), {}}; }
  static Reply failure(std::string text) { return Reply{false, nullptr, std::move(text)}; }
};

}  // namespace quorvane
