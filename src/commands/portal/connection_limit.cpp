/*
 * Runs one reusable timer whose handler shares State with the object, so a handler that runs after
 * destruction finds a null socket instead of a dangling one.
 */
#include "commands/portal/connection_limit.h"

namespace quorvane::portal {

ConnectionLimit::ConnectionLimit(boost::asio::ip::tcp::socket& socket, const boost::asio::any_io_executor& strand)
    : timer_(strand), state_(std::make_shared<State>()) {
  state_->socket = &socket;
}

ConnectionLimit::~ConnectionLimit() {
  state_->socket = nullptr;  // a wait that already fired finds nothing to cancel
  timer_.cancel();
}

void ConnectionLimit::start(boost::asio::steady_timer::duration limit) {
  state_->ran_out = false;
  // Re-arming cannot recall a handler already queued with success; one that captured 1 sees 2 here
  // and leaves the new limit alone.
  const std::uint64_t generation = ++state_->generation;
  timer_.expires_after(limit);
  timer_.async_wait([state = state_, generation](const boost::system::error_code& ec) {
    if (ec || state->socket == nullptr || state->generation != generation) return;
    state->ran_out = true;
    boost::system::error_code ignored;
    state->socket->cancel(ignored);
  });
}

}  // namespace quorvane::portal
