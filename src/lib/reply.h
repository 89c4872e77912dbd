#pragma once
#include <nlohmann/json.hpp>

#include <string>
#include <utility>

namespace quorvane {

// The answer to one call: a JSON value, or one error text.
struct Reply {
  bool ok = true;
  nlohmann::json value;  // meaningful when ok
  std::string error;     // meaningful when !ok

  static Reply success(nlohmann::json v) { return Reply{true, std::move(v), {}}; }
  static Reply failure(std::string text) { return Reply{false, nullptr, std::move(text)}; }
};

}  // namespace quorvane
