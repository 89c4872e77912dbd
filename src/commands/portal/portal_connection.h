#pragma once
// Serves one portal connection: one request, one reply, then close. The
// accept loop does at once what needs no waiting for the client (nearly every
// request has arrived when it is accepted, and its reply fits the socket's
// buffer); a connection that has to wait continues in a task of its own.
#include "commands/portal/connection_gate.h"
#include "commands/portal/portal_options.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <array>
#include <cstddef>
#include <memory>
#include <string>

namespace quorvane::portal {

inline constexpr std::size_t kRequestLimit = 4096;

// One connection and how far it has come. The accept loop reuses one for
// connection after connection until one has to wait.
struct PortalConnection {
  explicit PortalConnection(const boost::asio::any_io_executor& io) : socket(io) {}
  ~PortalConnection();
  PortalConnection(const PortalConnection&) = delete;
  PortalConnection& operator=(const PortalConnection&) = delete;

  // Ready for the next accepted connection (the last one is closed by then).
  void reset();

  // The accepted, non-blocking descriptor. Served at once it is used as it
  // is; only a connection that has to wait puts it into `socket`, which
  // registers it with the event loop.
  int fd = -1;
  boost::asio::ip::tcp::socket socket;
  bool in_socket = false;     // `socket` owns `fd`
  ConnectionGate::Pass pass;  // the connection's place in the bound, until it ends
  std::array<char, kRequestLimit> request{};
  std::size_t received = 0;
  bool request_read = false;  // whole, or all that will be taken
  std::string reply;          // empty when nothing is to be written
  std::size_t written = 0;
};

// Serves a newly accepted connection as far as it goes without waiting;
// true when it is finished and closed (a failure finishes it too), false when
// it has to wait and goes on in portal_handle_connection.
boost::asio::awaitable<bool> portal_serve_at_once(PortalConnection& connection, const PortalServices& services,
                                                  const PortalServerOptions& options);

// The task that finishes a connection that has to wait, within the read and
// write time limits. It must run on a strand of its own: its waits race a timer.
boost::asio::awaitable<void> portal_handle_connection(std::unique_ptr<PortalConnection> connection,
                                                      PortalServices services,
                                                      std::shared_ptr<const PortalServerOptions> options);

}  // namespace quorvane::portal
