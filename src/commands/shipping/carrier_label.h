#pragma once
#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

namespace quorvane::shipping {

// Fetches one label from a carrier API and saves it as "<carrier>_<order>.pdf"
// in the caller's folder; answers {carrier, content_type, envelope,
// label_path, order_id, tracking_number} or throws the failure text.
// `redirect_check`, when set, judges each redirect before it is followed.
boost::asio::awaitable<nlohmann::json> create_carrier_label(
    const nlohmann::json& args, boost::asio::thread_pool& pool,
    std::function<std::optional<std::string>(const std::string& url)> redirect_check = {});

}  // namespace quorvane::shipping
