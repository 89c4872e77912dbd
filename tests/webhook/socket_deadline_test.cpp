// The time limit of one connection: a later limit replaces the running one
// without cutting the connection early, an earlier one takes effect at once,
// and a limit that runs out shuts the socket so a pending read ends.
#include "webhook/socket_deadline.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace quorvane::webhook {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;

// A loopback connection whose server side carries the deadline, all on one strand.
struct Connection {
  asio::io_context io{1};
  asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
  tcp::socket server{asio::make_strand(io)};
  tcp::socket client{io};
  std::shared_ptr<SocketDeadline> deadline;
  std::thread runner;
  std::promise<boost::system::error_code> read_end;

  Connection() {
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    client.connect(acceptor.local_endpoint());
    acceptor.accept(server);
    deadline = SocketDeadline::create(server);
    runner = std::thread([this] { io.run(); });
  }
  ~Connection() {
    work.reset();
    io.stop();
    runner.join();
  }
  // Runs `f` on the server's strand and waits for it.
  template <class F>
  auto on_strand(F f) {
    std::packaged_task<decltype(f())()> task(std::move(f));
    auto done = task.get_future();
    asio::post(server.get_executor(), [&task] { task(); });
    return done.get();
  }
  void start_read() {
    on_strand([this] {
      static char byte;
      server.async_read_some(asio::buffer(&byte, 1),
                             [this](boost::system::error_code ec, std::size_t) { read_end.set_value(ec); });
      return 0;
    });
  }
  bool expired() {
    return on_strand([this] { return deadline->expired(); });
  }
};

TEST(SocketDeadline, LaterLimitKeepsTheConnectionPastTheFirstOne) {
  Connection c;
  auto ended = c.read_end.get_future();
  c.start_read();
  c.on_strand([&] {
    c.deadline->expires_after(20ms);
    c.deadline->expires_after(10s);  // replaces the first, as every new request does
    return 0;
  });
  EXPECT_EQ(ended.wait_for(300ms), std::future_status::timeout);  // the 20 ms wait fired and found time left
  EXPECT_FALSE(c.expired());
  c.on_strand([&] {
    c.deadline->expires_after(10ms);  // an earlier limit is not put off by the running wait
    return 0;
  });
  ASSERT_EQ(ended.wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(c.expired());
  EXPECT_TRUE(ended.get());  // the pending read ended with an error
  c.on_strand([&] {
    c.deadline->expires_after(10s);  // nothing gets more time once it ran out
    return 0;
  });
  EXPECT_TRUE(c.expired());
}

}  // namespace
}  // namespace quorvane::webhook
