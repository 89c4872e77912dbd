#pragma once
// The update road's inner functions, with the service address and the
// running version as parameters so they can be driven against a local peer.
#include "lib/app_handle.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quorvane::system {

// The update service; the manifest is "/latest.json" below it.
inline constexpr const char* kUpdateServiceBase = "https://updates.quorvane.app";

// The version of this build ("2.1.0").
std::string running_version();

// The manifest is a few fields and a changelog; one past this is no manifest.
inline constexpr std::uint64_t kMaxManifestBytes = 512 * 1024;

// Asks `base_url` + "/latest.json" for the published version. Never fails:
// anything that goes wrong answers {current_version, has_update: false}.
boost::asio::awaitable<nlohmann::json> check_update_at(const std::string& base_url, const std::string& current_version,
                                                       boost::asio::thread_pool& pool);

// Downloads `url` to `save_path` (through "<save_path>.part", verified by
// SHA-256 before it takes the final name), emitting "update://progress".
// Throws CommandError with the failure text.
// `url_check`, when given, judges the URL and every redirect target first.
using UrlCheck = std::function<std::optional<std::string>(const std::string& url)>;

// What a download may take: the package's size, the room it leaves on the
// disk that also holds the database, and how long it may receive nothing.
struct DownloadLimits {
  std::uint64_t max_bytes = 1ull << 30;
  std::uint64_t keep_free_bytes = 256ull << 20;
  std::chrono::seconds stall_limit{30};
};

boost::asio::awaitable<nlohmann::ordered_json> download_update_file(
    AppHandle& app, const std::string& url, const std::string& expected_checksum, const std::string& save_path,
    boost::asio::thread_pool& pool, const UrlCheck& url_check = {}, const DownloadLimits& limits = {});

// Puts `backup_path` in place of `current_path`, keeping the current file as
// "<current_path>.broken". Throws CommandError with the failure text.
nlohmann::ordered_json rollback_file(const std::string& current_path, const std::string& backup_path);

}  // namespace quorvane::system
