#include "host/headless/headless_server.h"

#include "host/headless/sessions.h"
#include "host/headless/spinning_loop.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <openssl/rand.h>

#include <stdexcept>
#include <thread>

namespace quorvane::host {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// Turns 32 random bytes into 64 hex digits, high half first: 0xa7 gives "a7". Throws when the
// source fails, so start() ends before any thread exists.
std::string random_token() {
  unsigned char bytes[32];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random source for the start token");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

// Completion handler of the spawned coroutines. It swallows a std::exception and writes nothing;
// let out of here, it would leave io_context::run() and end the process.
void log_session_end(std::exception_ptr e) {
  if (!e) return;
  try {
    std::rethrow_exception(e);
  } catch (const std::exception&) {
    // One connection failed; the server goes on.
  }
}

asio::awaitable<void> accept_loop(tcp::acceptor& acceptor, std::shared_ptr<headless::ServerShared> shared) {
  for (;;) {
    auto [ec, socket] = co_await acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
    // Closing the acceptor or cancelling the accept ends the loop; other errors only skip one
    // round.
    if (ec == asio::error::operation_aborted) co_return;
    if (ec) continue;  // e.g. out of descriptors for a moment
    // Replies are small frames written as they come: without this, Nagle's
    // algorithm holds each one until the page's delayed acknowledgement.
    boost::system::error_code nodelay_ec;
    socket.set_option(tcp::no_delay(true), nodelay_ec);
    auto executor = socket.get_executor();
    asio::co_spawn(executor, headless::http_session(std::move(socket), shared), log_session_end);
  }
}

}  // namespace

struct HeadlessServer::Impl {
  Impl(Bridge& bridge, PageTable& pages, std::shared_ptr<AssetSource> assets)
      : shared(std::make_shared<headless::ServerShared>(headless::ServerShared{bridge, pages, std::move(assets)})),
        acceptor(io) {}

  // Both loops are stopped first, since a join on a loop still serving would not return. The
  // joinable checks cover a server whose start() was never called or threw.
  ~Impl() {
    io.stop();
    bridge_io.stop();
    if (thread.joinable()) thread.join();
    if (bridge_thread.joinable()) bridge_thread.join();
  }

  asio::io_context io{1};         // accepting, the start token, the web content
  asio::io_context bridge_io{1};  // the pages' /bridge connections
  headless::SpinningLoop bridge_loop{bridge_io};
  // Without it run_one() would find no work before the first page connects and stop the context,
  // ending the loop.
  asio::executor_work_guard<asio::io_context::executor_type> bridge_idle{bridge_io.get_executor()};
  std::shared_ptr<headless::ServerShared> shared;
  tcp::acceptor acceptor;
  std::thread thread;
  std::thread bridge_thread;
};

HeadlessServer::HeadlessServer(Bridge& bridge, PageTable& pages, std::shared_ptr<AssetSource> assets)
    : impl_(std::make_unique<Impl>(bridge, pages, std::move(assets))) {}

HeadlessServer::~HeadlessServer() = default;

void HeadlessServer::start(std::uint16_t port) {
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
  boost::system::error_code ec;
  auto& acceptor = impl_->acceptor;
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) { throw std::runtime_error("could not listen on 127.0.0.1:" + std::to_string(port) + ": " + ec.message()); }
  // Read back from the socket, because port 0 lets the system choose.
  impl_->shared->port = acceptor.local_endpoint().port();
  impl_->shared->token = random_token();
  asio::co_spawn(impl_->io, accept_loop(acceptor, impl_->shared), log_session_end);
  impl_->shared->bridge_executor = impl_->bridge_io.get_executor();
  impl_->shared->bridge_loop = &impl_->bridge_loop;
  // The threads start last: they read the port, token and bridge fields without a lock.
  impl_->bridge_thread = std::thread([this] { impl_->bridge_loop.run(); });
  impl_->thread = std::thread([this] { impl_->io.run(); });
}

std::uint16_t HeadlessServer::port() const { return impl_->shared->port; }
const std::string& HeadlessServer::token() const { return impl_->shared->token; }

std::string HeadlessServer::start_url() const {
  return "http://127.0.0.1:" + std::to_string(port()) + "/?token=" + token();
}

}  // namespace quorvane::host
