#include "webhook/webhook_server.h"

#include "webhook/webhook_connection.h"
#include "webhook/webhook_token.h"

#include "lib/listen_backlog.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace quorvane::webhook {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

unsigned worker_count(unsigned wanted) {
  if (wanted > 0) return wanted;
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

}  // namespace

struct WebhookServer::Impl {
  Impl(std::shared_ptr<AppHandle> app, WebhookServerOptions opts) : threads(worker_count(opts.threads)) {
    // One event loop per worker, each run by its own thread: a connection
    // stays on one worker, and workers share no queue to contend for.
    for (unsigned i = 0; i < threads; ++i) {
      loops.push_back(std::make_unique<asio::io_context>(1));
      keep_running.emplace_back(loops.back()->get_executor());
    }
    acceptor.emplace(asio::make_strand(*loops.front()));
    ctx = std::make_shared<ServerContext>();
    ctx->app = std::move(app);
    ctx->options = std::move(opts);
  }

  // The waiters hold their connections' strands, which must not outlive the loops.
  ~Impl() { ctx->header_waiters.clear(); }

  // The worker that takes the next connection, in turn.
  asio::io_context& next_loop() { return *loops[next_worker++ % loops.size()]; }

  // Runs on the acceptor's strand; every connection gets a strand of its own,
  // since the workers of the runtime run handlers in parallel.
  asio::awaitable<void> accept_loop() {
    while (acceptor->is_open()) {
      tcp::socket socket(asio::make_strand(next_loop()));
      auto [ec] = co_await acceptor->async_accept(socket, asio::as_tuple(asio::use_awaitable));
      if (ec) {
        if (ec == asio::error::operation_aborted || !acceptor->is_open()) co_return;
        continue;  // a failed accept (e.g. out of descriptors) does not end the server
      }
      // Listed as waiting for headers before it is counted, so whoever reads the
      // count of connections and then the count of those waiting never misses one.
      auto strand = socket.get_executor();
      auto waiter = std::make_shared<HeaderWaiters::Waiter>();
      waiter->strand = strand;
      const auto waiting = ctx->header_waiters.add(waiter);
      // At the bound the oldest connection still without its headers makes
      // room; only when every slot holds a whole request is the new one refused.
      if (ctx->connections.fetch_add(1) >= ctx->options.max_connections && !ctx->header_waiters.evict_oldest(waiting)) {
        ctx->header_waiters.finish(waiting, *waiter);
        ctx->connections.fetch_sub(1);
        boost::system::error_code ignored;
        socket.close(ignored);  // over the bound: refuse rather than queue
        continue;
      }
      asio::co_spawn(strand, serve_connection(std::move(socket), ctx, std::move(waiter), waiting),
                     [](std::exception_ptr e) {
                       if (!e) return;
                       try {
                         std::rethrow_exception(e);
                       } catch (const std::exception& err) {
                         log_line(true, std::string("[Webhook] Connection failed: ") + err.what());
                       }
                     });
    }
  }

  unsigned threads;
  std::vector<std::unique_ptr<asio::io_context>> loops;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keep_running;  // until stop()
  std::optional<tcp::acceptor> acceptor;                                                 // on the first loop
  std::size_t next_worker = 0;  // touched on the acceptor's strand only
  std::shared_ptr<ServerContext> ctx;
};

WebhookServer::WebhookServer(std::shared_ptr<AppHandle> app, WebhookServerOptions options)
    : impl_(std::make_unique<Impl>(std::move(app), std::move(options))) {}

WebhookServer::~WebhookServer() { stop(); }

WebhookServer::BindResult WebhookServer::bind(std::string& error) {
  auto& ctx = *impl_->ctx;
  const auto file = ctx.options.token_file.value_or(ctx.app->folders().app_data / kTokenFileName);
  TokenResult token = load_or_create_token(file);
  if (token.token.empty()) {
    error = token.error;
    return BindResult::TokenFailed;
  }
  ctx.token = std::move(token.token);

  boost::system::error_code ec;
  const auto address = asio::ip::make_address(ctx.options.address, ec);
  if (ec) {
    error = ec.message();
    return BindResult::BindFailed;
  }
  tcp::endpoint endpoint(address, ctx.options.port);
  auto& acc = *impl_->acceptor;
  acc.open(endpoint.protocol(), ec);
  if (!ec) acc.set_option(tcp::acceptor::reuse_address(true), ec);  // never SO_REUSEPORT
  if (!ec) acc.bind(endpoint, ec);
  if (!ec) acc.listen(system_listen_backlog(), ec);
  if (ec) {
    error = ec.message();
    boost::system::error_code ignored;
    acc.close(ignored);
    return BindResult::BindFailed;
  }
  return BindResult::Bound;
}

std::uint16_t WebhookServer::port() const {
  boost::system::error_code ec;
  auto ep = impl_->acceptor->local_endpoint(ec);
  return ec ? 0 : ep.port();
}

std::size_t WebhookServer::connections() const { return impl_->ctx->connections.load(); }

std::size_t WebhookServer::waiting_for_headers() const { return impl_->ctx->header_waiters.size(); }

std::string WebhookServer::address_text() const { return impl_->ctx->options.address + ":" + std::to_string(port()); }

void WebhookServer::run() {
  auto& impl = *impl_;
  asio::co_spawn(impl.acceptor->get_executor(), impl.accept_loop(), asio::detached);
  std::vector<std::thread> workers;
  for (unsigned i = 1; i < impl.threads; ++i) workers.emplace_back([loop = impl.loops[i].get()] { loop->run(); });
  impl.loops.front()->run();
  for (auto& w : workers) w.join();
}

void WebhookServer::stop() {
  auto& impl = *impl_;
  asio::post(impl.acceptor->get_executor(), [&impl] {
    boost::system::error_code ignored;
    impl.acceptor->close(ignored);
  });
  for (auto& loop : impl.loops) loop->stop();
}

void webhook_server_thread(std::shared_ptr<AppHandle> app, std::uint16_t port) {
  WebhookServerOptions options;
  options.port = port;
  std::unique_ptr<WebhookServer> server;
  try {
    server = std::make_unique<WebhookServer>(std::move(app), options);
  } catch (const std::exception& e) {
    log_line(true, std::string("[Webhook] Failed to start Boost.Asio runtime: ") + e.what());
    return;
  }
  std::string error;
  switch (server->bind(error)) {
    case WebhookServer::BindResult::TokenFailed:
      log_line(true, "[Webhook] Failed to prepare the access token: " + error);
      return;
    case WebhookServer::BindResult::BindFailed:
      log_line(true, "[Webhook] Failed to bind to port " + std::to_string(port));
      return;
    case WebhookServer::BindResult::Bound: break;
  }
  log_line(false, "[Webhook] Server listening on " + server->address_text());
  server->run();
}

}  // namespace quorvane::webhook
