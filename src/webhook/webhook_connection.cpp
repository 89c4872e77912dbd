#include "webhook/webhook_connection.h"

#include "webhook/content_type.h"
#include "webhook/socket_deadline.h"
#include "webhook/webhook_delivery.h"
#include "webhook/webhook_payload.h"
#include "webhook/webhook_responses.h"
#include "webhook/webhook_token.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <cstdio>
#include <mutex>

namespace quorvane::webhook {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;
using Parser = http::request_parser<http::string_body>;

constexpr auto use_tuple = asio::as_tuple(asio::use_awaitable);
constexpr std::size_t kHeaderLimit = 16 * 1024;

struct Answer {
  Response response;
  bool keep_alive;
};

// Frees a connection slot when the connection ends, however it ends.
struct SlotGuard {
  std::shared_ptr<ServerContext> ctx;
  ~SlotGuard() { ctx->connections.fetch_sub(1); }
};

std::string_view path_of(std::string_view target) { return target.substr(0, target.find('?')); }

// The route itself: the body is read only after the sender and the content
// type have been accepted.
asio::awaitable<Answer> answer_post(tcp::socket& socket, SocketDeadline& deadline, beast::flat_buffer& buffer,
                                    Parser& parser, ServerContext& ctx) {
  const auto& req = parser.get();
  const unsigned v = req.version();
  const bool body_pending = !parser.is_done();

  if (!bearer_matches(req[http::field::authorization], ctx.token)) {
    Response res = text_response(401, v, "Missing or invalid bearer token");
    res.set("www-authenticate", "Bearer");
    co_return Answer{std::move(res), req.keep_alive() && !body_pending};
  }
  if (!is_json_content_type(req[http::field::content_type])) {
    co_return Answer{text_response(415, v, "Expected request with `Content-Type: application/json`"),
                     req.keep_alive() && !body_pending};
  }
  if (auto length = parser.content_length(); length && *length > ctx.options.max_body) {
    co_return Answer{text_response(413, v, "Failed to buffer the request body: length limit exceeded"), false};
  }
  if (body_pending) {
    parser.body_limit(ctx.options.max_body);  // chunked bodies are counted as they arrive
    deadline.expires_after(ctx.options.body_timeout);
    auto [ec, n] = co_await http::async_read(socket, buffer, parser, use_tuple);
    if (ec == http::error::body_limit) {
      co_return Answer{text_response(413, v, "Failed to buffer the request body: length limit exceeded"), false};
    }
    if (ec) { co_return Answer{text_response(400, v, "Failed to buffer the request body: " + ec.message()), false}; }
  }
  const bool keep = req.keep_alive();

  auto read = read_webhook_payload(req.body());
  if (auto* err = std::get_if<json_reader::ReadError>(&read)) {
    if (err->is_data()) {
      co_return Answer{
          text_response(422, v, "Failed to deserialize the JSON body into the target type: " + err->text()), keep};
    }
    co_return Answer{text_response(400, v, "Failed to parse the request body as JSON: " + err->text()), keep};
  }
  const WebhookPayload& payload = std::get<WebhookPayload>(read);
  // Refused here, where the sender reads it, rather than by a page after the sender was told 200.
  if (auto reason = unrecordable_reason(payload)) {
    co_return Answer{text_response(422, v, "The job cannot be recorded: " + *reason), keep};
  }

  // Nobody signed in: the job would be dropped, so say so instead of 200.
  if (!ctx.app->has_listener(kEvent)) {
    co_return Answer{
        json_response(503, v, R"({"error":"No signed-in user is receiving webhook jobs","status":"error"})"), keep};
  }

  log_line(false, "[Webhook] Received payload: " + webhook_payload_text(payload));
  std::string emit_error;
  try {
    // One page records the job; its delivery id keeps it one row should it
    // still reach another (a reload racing the delivery).
    const std::string delivery_id = new_delivery_id();
    if (delivery_id.empty()) {
      emit_error = "the random generator failed";
    } else if (!ctx.app->emit_to_one(kEvent, delivery_json(payload, delivery_id))) {
      emit_error = "the event could not be handed to the window";
    }
  } catch (const std::exception& e) { emit_error = e.what(); }
  if (!emit_error.empty()) {
    log_line(true, "[Webhook] Failed to emit event: " + emit_error);
    co_return Answer{empty_response(500, v), keep};
  }
  co_return Answer{json_response(200, v, kSuccessBody), keep};
}

asio::awaitable<Answer> answer(tcp::socket& socket, SocketDeadline& deadline, beast::flat_buffer& buffer,
                               Parser& parser, ServerContext& ctx) {
  const auto& req = parser.get();
  const unsigned v = req.version();
  // Anything unread of a refused request's body would be taken for the next
  // request, so such connections are closed after the answer.
  const bool keep = req.keep_alive() && parser.is_done();
  if (req.method() == http::verb::options) co_return Answer{preflight_response(v), keep};
  if (path_of(req.target()) != kRoute) co_return Answer{empty_response(404, v), keep};
  if (req.method() != http::verb::post) co_return Answer{empty_response(405, v), keep};
  auto posting = answer_post(socket, deadline, buffer, parser, ctx);
  co_return co_await std::move(posting);
}

// Lingering close: a sender still writing a refused body would otherwise get
// a reset that can swallow the answer it has not read yet.
asio::awaitable<void> linger_close(tcp::socket& socket, SocketDeadline& deadline, std::size_t at_most) {
  boost::system::error_code ignored;
  socket.shutdown(tcp::socket::shutdown_send, ignored);
  deadline.expires_after(std::chrono::seconds(2));
  char scratch[16 * 1024];
  std::size_t drained = 0;
  while (drained < at_most) {
    auto [ec, n] = co_await socket.async_read_some(asio::buffer(scratch), use_tuple);
    if (ec) break;
    drained += n;
  }
}

}  // namespace

void log_line(bool to_stderr, const std::string& text) {
  static std::mutex m;
  const std::string line = text + "\n";
  std::lock_guard lk(m);
  FILE* f = to_stderr ? stderr : stdout;
  std::fwrite(line.data(), 1, line.size(), f);
  std::fflush(f);
}

asio::awaitable<void> serve_connection(tcp::socket socket, std::shared_ptr<ServerContext> ctx,
                                       std::shared_ptr<HeaderWaiters::Waiter> waiter, std::uint64_t waiting) {
  SlotGuard slot{ctx};
  auto deadline = SocketDeadline::create(socket);
  waiter->deadline = deadline;
  beast::flat_buffer buffer;
  bool first = true;
  while (true) {
    Parser parser;
    parser.header_limit(kHeaderLimit);
    parser.body_limit(boost::none);  // checked by the route once the sender is accepted
    deadline->expires_after(ctx->options.header_timeout);
    // An idle keep-alive connection waits for headers too, and gives way like any other.
    if (!first) waiting = ctx->header_waiters.add(waiter);
    first = false;
    if (waiter->state == HeaderWaiters::State::Evicted) {
      ctx->header_waiters.finish(waiting, *waiter);
      deadline->expires_after(std::chrono::steady_clock::duration::zero());
      break;  // gave way before its first read began: closes at once
    }
    auto [ec, n] = co_await http::async_read_header(socket, buffer, parser, use_tuple);
    if (!ctx->header_waiters.finish(waiting, *waiter)) break;  // its slot went to a newer connection
    if (deadline->expired() || ec == http::error::end_of_stream || ec == asio::error::connection_reset ||
        ec == asio::error::eof || ec == asio::error::operation_aborted) {
      break;
    }
    Answer a{empty_response(400, 11), false};
    if (!ec) {
      auto answering = answer(socket, *deadline, buffer, parser, *ctx);
      a = co_await std::move(answering);
    }
    if (deadline->expired()) break;
    finish_response(a.response, a.keep_alive);
    deadline->expires_after(ctx->options.write_timeout);
    auto [wec, wn] = co_await http::async_write(socket, a.response, use_tuple);
    if (wec || !a.keep_alive) break;
  }
  auto closing = linger_close(socket, *deadline, ctx->options.max_body + kHeaderLimit);
  co_await std::move(closing);
  boost::system::error_code ignored;
  socket.close(ignored);
}

}  // namespace quorvane::webhook
