#pragma once
#include "host/facility_registry.h"
#include "host/host_env.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::host {

// A facility call that cannot be carried out: its text is the reply's error.
class FacilityError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Argument readers: a missing or mistyped argument throws FacilityError
// naming the operation's argument key.
std::string arg_text(const nlohmann::json& args, const char* key);
std::optional<std::string> opt_text(const nlohmann::json& args, const char* key);
bool opt_bool(const nlohmann::json& args, const char* key, bool fallback);
std::optional<std::uint64_t> opt_u64(const nlohmann::json& args, const char* key);
std::vector<std::string> arg_text_list(const nlohmann::json& args, const char* key);

using FacilityBody = std::function<nlohmann::ordered_json(const FacilityCall&)>;

// A handler that runs `body` on the runtime's blocking pool (file and D-Bus
// work may block) and replies with its value, or with the error text of
// the FacilityError / std::exception it throws.
FacilityHandler blocking_handler(Runtime* runtime, FacilityBody body);

// A handler that answers at once on the caller's thread; for pure computations.
FacilityHandler inline_handler(FacilityBody body);

// Granted operations that nothing on this platform provides.
FacilityHandler not_supported_handler(std::string op);
std::string not_supported_text(std::string_view op);

// Base64 (standard alphabet, padded) for binary contents across the bridge.
std::string base64_encode(std::string_view bytes);
// Throws FacilityError on characters outside the alphabet.
std::string base64_decode(std::string_view text);

// True when `text` is well-formed UTF-8 (what the bridge's JSON can carry).
bool is_valid_utf8(std::string_view text);
// `text` with every ill-formed byte replaced by U+FFFD (program output).
std::string to_valid_utf8(std::string_view text);

}  // namespace quorvane::host
