// check_for_update: asks the update service for its manifest and compares
// versions. Every failure reads as "no update".
#include "lib/runtime.h"
#include "commands/system/semver.h"
#include "commands/system/system_commands.h"
#include "commands/system/update_commands.h"

#include "lib/http_client.h"
#include "lib/response_json.h"

namespace quorvane::system {

using nlohmann::json;

std::string running_version() { return QUORVANE_APP_VERSION; }

boost::asio::awaitable<json> check_update_at(const std::string& base_url, const std::string& current_version,
                                             boost::asio::thread_pool& pool) {
  const json fallback = {{"current_version", current_version}, {"has_update", false}};
  auto built = http_client_with_timeout(10);
  if (!std::holds_alternative<HttpClient>(built)) co_return fallback;
  const HttpClient client = std::get<HttpClient>(built);

  // Held by pointer: GCC 12 mis-moves objects that a lambda init-captures
  // from a coroutine frame.
  auto request = std::make_shared<HttpRequest>();
  request->url = base_url + "/latest.json";
  request->headers = {{"Accept", "application/json"}};
  request->max_body_bytes = kMaxManifestBytes;
  auto work = [client, request] { return client.perform(*request); };
  HttpOutcome outcome = co_await run_blocking(pool, work);
  const auto* response = std::get_if<HttpResponse>(&outcome);
  if (response == nullptr || response->status < 200 || response->status > 299) co_return fallback;

  auto parsed = response_json(*response);
  const auto* manifest = std::get_if<json>(&parsed);
  if (manifest == nullptr) co_return fallback;

  // Only string members count; anything else (or a manifest that is not an
  // object) reads as missing.
  auto member = [&](const char* key) -> json {
    if (!manifest->is_object()) return nullptr;
    auto it = manifest->find(key);
    return it != manifest->end() && it->is_string() ? *it : json(nullptr);
  };
  const json version = member("version");
  const std::string available = version.is_string() ? version.get<std::string>() : current_version;
  co_return json{
      {"available_version", available},         {"changelog", member("changelog")},
      {"checksum", member("checksum")},         {"current_version", current_version},
      {"download_url", member("download_url")}, {"has_update", is_newer_version(available, current_version)}};
}

boost::asio::awaitable<nlohmann::ordered_json> check_for_update(CommandContext& ctx, const CommandArgs&) {
  const std::string base = kUpdateServiceBase;
  const std::string current = running_version();
  co_return co_await check_update_at(base, current, ctx.runtime.blocking_pool());
}

}  // namespace quorvane::system
