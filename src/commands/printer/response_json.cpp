/*
 * Turns the JSON parser's exceptions into a returned text; an empty body counts as a parse error
 * too.
 */
#include "commands/printer/response_json.h"

namespace quorvane::printer {

std::variant<nlohmann::json, std::string> response_json(const HttpResponse& response) {
  try {
    return nlohmann::json::parse(response.body);
  } catch (const nlohmann::json::exception& e) {
    return std::string(e.what());
  }
}

}  // namespace quorvane::printer
