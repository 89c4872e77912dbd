#pragma once
// Internal to the headless server: the /bridge WebSocket session.
#include "host/headless/sessions.h"

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

namespace quorvane::host::headless {

// Accepts the upgrade and runs the page's bridge connection: one page per
// connection, its messages handed to the bridge on the connection's thread in
// arrival order, one write in flight with the rest queued.
void start_ws_session(boost::beast::tcp_stream stream, boost::beast::http::request<boost::beast::http::string_body> req,
                      std::shared_ptr<ServerShared> shared);

}  // namespace quorvane::host::headless
