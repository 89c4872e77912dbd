#pragma once
// Serves one portal connection: one request, one reply, then close.
#include "commands/portal/connection_gate.h"
#include "commands/portal/portal_options.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <memory>

namespace quorvane::portal {

// `socket` must run on a strand of its own: the reads race a timer.
boost::asio::awaitable<void> portal_handle_connection(boost::asio::ip::tcp::socket socket, PortalServices services,
                                                      std::shared_ptr<const PortalServerOptions> options,
                                                      ConnectionGate::Pass pass);

}  // namespace quorvane::portal
