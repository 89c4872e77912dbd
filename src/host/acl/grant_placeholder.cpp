// Until the full grant lands: only the SQL and event operations are granted.
#include "host/acl/grant.h"

namespace quorvane::host {

std::optional<std::string> check_operation_granted(std::string_view op) {
  for (std::string_view ok : {"sql|load", "sql|select", "sql|execute", "sql|close", "event|listen",
                              "event|unlisten", "event|emit"}) {
    if (op == ok) return std::nullopt;
  }
  return "Command " + std::string(op) + " not allowed by ACL";
}

}  // namespace quorvane::host
