#pragma once
// The webhook's access token: a random 256-bit value in hex kept in a file of
// the application's data folder, readable by its owner only.
#include <filesystem>
#include <string>
#include <string_view>

namespace quorvane::webhook {

inline constexpr const char* kTokenFileName = "webhook-token";

struct TokenResult {
  std::string token;  // empty when `error` says why there is none
  std::string error;
};

// Reads the token from `file`, or creates the file (mode 0600) with a new
// token when there is none.
TokenResult load_or_create_token(const std::filesystem::path& file);

// True when `authorization` is "Bearer <token>" for exactly `token`; the
// comparison takes the same time wherever the texts differ.
bool bearer_matches(std::string_view authorization, std::string_view token);

}  // namespace quorvane::webhook
