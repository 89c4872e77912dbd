#include "commands/shipping/shipping_commands.h"

#include "lib/command_args.h"

namespace quorvane::shipping {

// The label request object; its fields are read by the command itself.
std::optional<std::string> check_shipping_label_args(const nlohmann::json& value) {
  if (!value.is_object()) return "invalid type: " + describe_value(value) + ", expected a map";
  return std::nullopt;
}

}  // namespace quorvane::shipping
