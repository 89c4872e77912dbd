#include "host/headless/ws_session.h"

#include "host/bridge/message.h"
#include "host/headless/spinning_loop.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <deque>

namespace quorvane::host::headless {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace http = beast::http;

namespace {

// Past this much unsent output the page is not reading: drop the connection.
constexpr std::size_t kMaxQueuedBytes = 256u * 1024u * 1024u;

class WsSession : public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(beast::tcp_stream stream, std::shared_ptr<ServerShared> shared)
      : ws_(std::move(stream)), shared_(std::move(shared)) {}

  asio::awaitable<void> run(http::request<http::string_body> req) {
    ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_.read_message_max(kMaxBridgeMessage);
    auto [ec] = co_await ws_.async_accept(req, asio::as_tuple(asio::use_awaitable));
    if (ec) co_return;

    page_ = shared_->pages.open(std::make_shared<Sink>(weak_from_this()));
    beast::flat_buffer buffer;
    for (;;) {
      auto [rec, n] = co_await ws_.async_read(buffer, asio::as_tuple(asio::use_awaitable));
      if (rec) break;  // closed, timed out, or a message over the bound
      // Handled here, on the connection's thread, one message after the
      // other: nothing in the bridge needs the GTK main thread without a
      // window, and a hop there and back costs more than most calls.
      const auto data = buffer.cdata();
      shared_->bridge.handle(page_, std::string_view(static_cast<const char*>(data.data()), data.size()));
      buffer.consume(buffer.size());
      if (shared_->bridge_loop) shared_->bridge_loop->heard();
    }
    closed_ = true;
    // After every message the page sent has been handled.
    shared_->pages.close(page_);
  }

 private:
  class Sink : public PageSink {
   public:
    explicit Sink(std::weak_ptr<WsSession> session) : session_(std::move(session)) {}
    bool deliver(std::string text) override {
      auto s = session_.lock();
      if (!s || s->closed_) return false;
      asio::post(s->ws_.get_executor(), [s, text = std::move(text)]() mutable { s->enqueue(std::move(text)); });
      return true;
    }

   private:
    std::weak_ptr<WsSession> session_;
  };

  void enqueue(std::string text) {
    if (closed_) return;
    queued_bytes_ += text.size();
    if (queued_bytes_ > kMaxQueuedBytes) {
      closed_ = true;
      beast::get_lowest_layer(ws_).close();
      return;
    }
    queue_.push_back(std::move(text));
    if (queue_.size() == 1) write_next();
  }

  void write_next() {
    ws_.text(true);
    ws_.async_write(asio::buffer(queue_.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      self->queued_bytes_ -= self->queue_.front().size();
      self->queue_.pop_front();
      if (ec) {
        self->closed_ = true;
        self->queue_.clear();
        self->queued_bytes_ = 0;
        return;
      }
      if (!self->queue_.empty()) self->write_next();
    });
  }

  websocket::stream<beast::tcp_stream> ws_;
  std::shared_ptr<ServerShared> shared_;
  PageId page_ = 0;
  std::deque<std::string> queue_;
  std::size_t queued_bytes_ = 0;
  std::atomic<bool> closed_{false};
};

}  // namespace

void start_ws_session(beast::tcp_stream stream, http::request<http::string_body> req,
                      std::shared_ptr<ServerShared> shared) {
  auto executor = stream.get_executor();
  auto session = std::make_shared<WsSession>(std::move(stream), std::move(shared));
  asio::co_spawn(executor, session->run(std::move(req)), [session](std::exception_ptr e) {
    if (e) {
      try {
        std::rethrow_exception(e);
      } catch (const std::exception&) {
        // A broken connection ends its session only.
      }
    }
  });
}

}  // namespace quorvane::host::headless
