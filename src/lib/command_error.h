#pragma once
#include <stdexcept>
#include <string>

namespace quorvane {

// Thrown by a command body to reject the call with exactly this text.
class CommandError : public std::runtime_error {
 public:
  explicit CommandError(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace quorvane
