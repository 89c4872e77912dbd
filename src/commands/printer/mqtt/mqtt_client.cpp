/*
 * An MQTT client over TLS, driven by its caller through poll(). The first poll connects, logs in
 * and starts three tasks: a reader, a writer and a keep-alive timer. Callers and tasks put
 * outgoing packets in one channel that the writer drains; the tasks report through a second
 * channel that later polls read. The first error polled closes the connection for good. State is
 * shared without locks, so calls and tasks must run on one strand or a single thread.
 */
#include "commands/printer/mqtt/mqtt_client.h"

#include "commands/printer/mqtt/printer_tls.h"
#include "lib/test_network.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/channel.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <openssl/ssl.h>

namespace quorvane::printer::mqtt {

namespace asio = boost::asio;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using boost::system::error_code;
constexpr auto tuple_awaitable = asio::as_tuple(asio::use_awaitable);

namespace {
struct Outgoing {
  PacketType type = PacketType::PingReq;
  std::string bytes;
};
const std::string kQueueFailed = "Failed to send mqtt requests to eventloop";

// A truncated stream means that TCP ended without TLS's closing message; for the caller that is
// the same as a plain end of stream.
std::string io_error_text(const error_code& ec) {
  if (ec == asio::error::eof || ec == asio::ssl::error::stream_truncated) return "Connection closed by peer";
  return ec.message();
}
}  // namespace

// The connection's state, held by shared_ptr because the tasks can outlive the MqttClient that
// started them. State moves from Idle to Connected or Failed, and nothing leads out of Failed.
struct MqttClient::Impl : std::enable_shared_from_this<Impl> {
  using Stream = asio::ssl::stream<tcp::socket>;
  using EventChannel = asio::experimental::channel<void(error_code, MqttPoll)>;
  using OutChannel = asio::experimental::channel<void(error_code, Outgoing)>;

  Impl(asio::any_io_executor ex, ClientOptions o)
      : ex(ex),
        opts(std::move(o)),
        stream(ex, printer_tls_context()),
        events(ex, 16),
        outgoing(ex, opts.queue_capacity),
        keepalive_timer(ex) {}

  asio::any_io_executor ex;
  ClientOptions opts;
  Stream stream;
  EventChannel events;
  OutChannel outgoing;
  asio::steady_timer keepalive_timer;
  std::string rbuf;
  enum class State { Idle, Connected, Failed } state = State::Idle;
  bool closed = false;
  bool ping_outstanding = false;
  Clock::time_point last_write = Clock::now();
  Clock::time_point ping_sent{};

  // Never suspends: a full queue is reported as an error. Packets are accepted while Idle too and
  // wait there until the writer starts after the login.
  std::optional<std::string> enqueue(PacketType type, std::string bytes) {
    if (closed || state == State::Failed) return kQueueFailed;
    if (bytes.size() > opts.max_packet) {
      return "Outgoing packet of " + std::to_string(bytes.size()) + " bytes exceeds the limit of " +
             std::to_string(opts.max_packet) + " bytes";
    }
    if (!outgoing.try_send(error_code{}, Outgoing{type, std::move(bytes)})) return kQueueFailed;
    return std::nullopt;
  }

  void close() {
    if (closed) return;
    // Set before anything is closed, so a task woken by the closing sees the flag and ends quietly
    // instead of reporting an error. It also makes a second call do nothing.
    closed = true;
    events.close();
    outgoing.close();
    keepalive_timer.cancel();
    error_code ignored;
    stream.lowest_layer().shutdown(tcp::socket::shutdown_both, ignored);
    stream.lowest_layer().close(ignored);
  }

  // Reads until one whole packet is buffered; an error text otherwise.
  asio::awaitable<std::variant<Packet, std::string>> read_packet() {
    char tmp[4096];
    for (;;) {
      // Tried before reading, because one read can bring several packets: what is left in rbuf
      // serves the next call, also across the change from login to reader.
      auto taken = take_packet(rbuf, opts.max_packet);
      if (auto* p = std::get_if<Packet>(&taken)) co_return std::move(*p);
      if (auto* e = std::get_if<FrameError>(&taken)) co_return e->text;
      auto [ec, n] = co_await stream.async_read_some(asio::buffer(tmp), tuple_awaitable);
      if (ec) co_return io_error_text(ec);
      rbuf.append(tmp, n);
    }
  }

  // Answers nullopt once the broker has accepted the login, otherwise the reason for the failure.
  // It sets no time limit of its own; poll() races it against the deadline.
  asio::awaitable<std::optional<std::string>> connect_sequence() {
    const std::string shown = "mqtts://" + opts.host + ":" + std::to_string(opts.port);
    if (auto refusal = loopback_guard_refusal(opts.host, opts.port, shown)) co_return *refusal;
    tcp::resolver resolver(ex);
    const std::string service = std::to_string(opts.port);
    auto [rec, endpoints] = co_await resolver.async_resolve(opts.host, service, tuple_awaitable);
    if (rec) co_return rec.message();
    if (loopback_only_network()) {
      // A name can resolve to several addresses and async_connect may try each, so a single one
      // outside loopback refuses them all.
      for (const auto& entry : endpoints) {
        if (!is_loopback_address(entry.endpoint().data())) co_return loopback_guard_text(shown);
      }
    }
    auto [cec, ep] = co_await asio::async_connect(stream.lowest_layer(), endpoints, tuple_awaitable);
    if (cec) co_return cec.message();
    error_code ip_check;
    asio::ip::make_address(opts.host, ip_check);
    // ip_check holds an error when the host is a name rather than an address literal; TLS server
    // name indication allows only names.
    if (ip_check) SSL_set_tlsext_host_name(stream.native_handle(), opts.host.c_str());
    auto [hec] = co_await stream.async_handshake(asio::ssl::stream_base::client, tuple_awaitable);
    if (hec) co_return "TLS: " + hec.message();
    // Must come before CONNECT, which carries the password: a refused certificate ends the attempt
    // before the password is sent.
    if (auto refused = check_certificate_pin(opts.pin_key, stream.native_handle())) co_return refused;
    const std::string connect = encode_connect(opts.connect);
    auto [wec, wn] = co_await asio::async_write(stream, asio::buffer(connect), tuple_awaitable);
    if (wec) co_return io_error_text(wec);
    last_write = Clock::now();
    auto ack = co_await read_packet();
    if (auto* e = std::get_if<std::string>(&ack)) co_return *e;
    const Packet& p = std::get<Packet>(ack);
    if (p.type != PacketType::ConnAck) co_return std::string("Expected CONNACK, got ") + packet_name(p.type);
    co_return connack_refusal(p);
  }

  // Turns incoming packets into events until the connection closes or a packet cannot be read or
  // decoded. An error is the last thing it sends.
  static asio::awaitable<void> reader(std::shared_ptr<Impl> self) {
    for (;;) {
      auto got = co_await self->read_packet();
      if (self->closed) co_return;
      if (auto* e = std::get_if<std::string>(&got)) {
        MqttPoll item = MqttError{*e};
        co_await self->events.async_send(error_code{}, std::move(item), tuple_awaitable);
        co_return;
      }
      Packet& p = std::get<Packet>(got);
      MqttEvent ev{true, p.type, {}, {}};
      if (p.type == PacketType::Publish) {
        auto pub = decode_publish(p);
        if (!pub) {
          MqttPoll item = MqttError{"Malformed PUBLISH"};
          co_await self->events.async_send(error_code{}, std::move(item), tuple_awaitable);
          co_return;
        }
        // QoS 1 expects an acknowledgement. It is queued once the packet is decoded, before the
        // caller has polled the message.
        if (pub->qos == 1) (void)self->enqueue(PacketType::PubAck, encode_puback(pub->packet_id));
        ev.topic = std::move(pub->topic);
        ev.payload = std::move(pub->payload);
      } else if (p.type == PacketType::PingResp) {
        self->ping_outstanding = false;
      }
      MqttPoll item = std::move(ev);
      auto [ec] = co_await self->events.async_send(error_code{}, std::move(item), tuple_awaitable);
      if (ec) co_return;
    }
  }

  // The only task that writes after the login, so packets leave one at a time in queue order; a
  // TLS stream allows no overlapping writes. Each packet sent is also reported, as an event with
  // incoming false.
  static asio::awaitable<void> writer(std::shared_ptr<Impl> self) {
    for (;;) {
      auto [ec, out] = co_await self->outgoing.async_receive(tuple_awaitable);
      if (ec || self->closed) co_return;
      auto [wec, n] = co_await asio::async_write(self->stream, asio::buffer(out.bytes), tuple_awaitable);
      if (self->closed) co_return;
      if (wec) {
        MqttPoll item = MqttError{io_error_text(wec)};
        co_await self->events.async_send(error_code{}, std::move(item), tuple_awaitable);
        co_return;
      }
      self->last_write = Clock::now();
      MqttPoll item = MqttEvent{false, out.type, {}, {}};
      auto [sec] = co_await self->events.async_send(error_code{}, std::move(item), tuple_awaitable);
      if (sec) co_return;
    }
  }

  // Sends PINGREQ when nothing went out for a keep-alive period; a ping left
  // unanswered for a whole period breaks the connection.
  static asio::awaitable<void> keepalive(std::shared_ptr<Impl> self) {
    const auto period = std::chrono::seconds(self->opts.connect.keep_alive_secs);
    if (period.count() == 0) co_return;
    for (;;) {
      // The timer is not moved by each write; the due time is worked out again on waking. With a
      // period of 30 s and a write at 20 s, the wake at 30 s finds 50 s due and sleeps on. A ping
      // queued at 50 s and still unanswered at 80 s is a timeout.
      const auto due = self->ping_outstanding ? self->ping_sent + period : self->last_write + period;
      self->keepalive_timer.expires_at(due);
      co_await self->keepalive_timer.async_wait(tuple_awaitable);
      if (self->closed) co_return;
      const auto now = Clock::now();
      if (self->ping_outstanding) {
        if (now >= self->ping_sent + period) {
          MqttPoll item = MqttError{"Ping response timeout"};
          co_await self->events.async_send(error_code{}, std::move(item), tuple_awaitable);
          co_return;
        }
      } else if (now >= self->last_write + period) {
        self->ping_outstanding = true;
        self->ping_sent = now;
        (void)self->enqueue(PacketType::PingReq, encode_pingreq());
      }
    }
  }

  void fail() {
    state = State::Failed;
    close();
  }
};

MqttClient::MqttClient(asio::any_io_executor executor, ClientOptions options)
    : impl_(std::make_shared<Impl>(std::move(executor), std::move(options))) {}

MqttClient::~MqttClient() {
  // Dispatched so that close() runs on the client's executor, where the tasks run. The captured
  // pointer keeps the state alive until then.
  asio::dispatch(impl_->ex, [impl = impl_] { impl->close(); });
}

std::optional<std::string> MqttClient::subscribe(const std::string& topic, std::uint8_t qos) {
  return impl_->enqueue(PacketType::Subscribe, encode_subscribe(1, topic, qos));
}

std::optional<std::string> MqttClient::disconnect() {
  return impl_->enqueue(PacketType::Disconnect, encode_disconnect());
}

// Gives one event or error per call. After an error the client is finished, and further calls
// answer "Event loop closed".
asio::awaitable<MqttPoll> MqttClient::poll() {
  using namespace asio::experimental::awaitable_operators;
  auto self = impl_;
  if (self->state == Impl::State::Failed || self->closed) co_return MqttError{"Event loop closed"};
  if (self->state == Impl::State::Idle) {
    asio::steady_timer deadline(self->ex, self->opts.connect_timeout);
    // One deadline covers resolving, TCP, TLS and the wait for CONNACK. Whichever side finishes
    // first cancels the other; index 1 means that the timer won.
    auto r = co_await (self->connect_sequence() || deadline.async_wait(tuple_awaitable));
    if (r.index() == 1) {
      self->fail();
      co_return MqttError{"Network timeout"};
    }
    if (auto& refused = std::get<0>(r)) {
      self->fail();
      co_return MqttError{*refused};
    }
    self->state = Impl::State::Connected;
    // Started only now, because connect_sequence reads and writes the same stream itself.
    asio::co_spawn(self->ex, Impl::reader(self), asio::detached);
    asio::co_spawn(self->ex, Impl::writer(self), asio::detached);
    asio::co_spawn(self->ex, Impl::keepalive(self), asio::detached);
    co_return MqttEvent{true, PacketType::ConnAck, {}, {}};
  }
  auto [ec, polled] = co_await self->events.async_receive(tuple_awaitable);
  if (ec) {
    self->fail();
    co_return MqttError{"Event loop closed"};
  }
  // An error from any task ends the whole connection: closing wakes the other tasks, which see the
  // closed flag or a closed channel and return.
  if (std::holds_alternative<MqttError>(polled)) self->fail();
  co_return std::move(polled);
}

}  // namespace quorvane::printer::mqtt
