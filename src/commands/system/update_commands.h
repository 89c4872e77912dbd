#pragma once
// The update road's inner functions, with the service address and the
// running version as parameters so they can be driven against a local peer.
#include "lib/app_handle.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace quorvane::system {

// The update service; the manifest is "/latest.json" below it.
inline constexpr const char* kUpdateServiceBase = "https://updates.quorvane.app";

// The version of this build ("2.1.0").
std::string running_version();

// Asks `base_url` + "/latest.json" for the published version. Never fails:
// anything that goes wrong answers {current_version, has_update: false}.
boost::asio::awaitable<nlohmann::json> check_update_at(const std::string& base_url, const std::string& current_version,
                                                       boost::asio::thread_pool& pool);

// Downloads `url` to `save_path` (through "<save_path>.part", verified by
// SHA-256 before it takes the final name), emitting "update://progress".
// Throws CommandError with the failure text.
// `url_check`, when given, judges the URL and every redirect target first.
using UrlCheck = std::function<std::optional<std::string>(const std::string& url)>;
boost::asio::awaitable<nlohmann::ordered_json> download_update_file(AppHandle& app, const std::string& url,
                                                                    const std::string& expected_checksum,
                                                                    const std::string& save_path,
                                                                    boost::asio::thread_pool& pool,
                                                                    const UrlCheck& url_check = {});

// Puts `backup_path` in place of `current_path`, keeping the current file as
// "<current_path>.broken". Throws CommandError with the failure text.
nlohmann::ordered_json rollback_file(const std::string& current_path, const std::string& backup_path);

}  // namespace quorvane::system
