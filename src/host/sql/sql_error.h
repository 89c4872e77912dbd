#pragma once
#include <stdexcept>
#include <string>

namespace quorvane::host::sql {

// A failure whose what() is the one text handed back to the page.
class SqlError : public std::runtime_error {
 public:
  explicit SqlError(const std::string& text) : std::runtime_error(text) {}
};

}  // namespace quorvane::host::sql
