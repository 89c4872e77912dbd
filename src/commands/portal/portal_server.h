#pragma once
// The portal's listener: one accept loop per run, owned by a cancellation
// token whose twin sits in CustomerPortalState.
#include "commands/portal/portal_options.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <cstdint>

namespace quorvane::portal {

// Replaces any running server by one on `port` (cancel, wait 50 ms, bind, all
// under the state's lock). Throws CommandError "Port N is in use" when the
// bind fails; the portal is then stopped.
boost::asio::awaitable<void> start_portal_server(CustomerPortalState& state, boost::asio::any_io_executor io,
                                                 PortalServices services, std::uint16_t port,
                                                 PortalServerOptions options);

// Cancels the running server, if any; returns before its loop has ended.
boost::asio::awaitable<void> stop_portal_server(CustomerPortalState& state);

}  // namespace quorvane::portal
