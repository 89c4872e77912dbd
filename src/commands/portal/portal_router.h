#pragma once
// Chooses the reply to one parsed portal request.
#include "commands/portal/portal_options.h"

#include <boost/asio/awaitable.hpp>

#include <optional>
#include <string>

namespace quorvane::portal {

// The complete reply text for a request (OPTIONS is answered before routing).
// `path` is the routing path, without its query.
boost::asio::awaitable<std::string> portal_route_request(const std::string& method, const std::string& path,
                                                         const PortalServices& services,
                                                         const std::optional<std::string>& token,
                                                         const PortalClock& clock);

}  // namespace quorvane::portal
