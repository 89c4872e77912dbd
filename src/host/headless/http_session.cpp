/*
 * Serves one connection as a loop: read a request, check it, build one response, write it, and
 * repeat while the connection is kept alive. The check runs before any routing, so a refused
 * request reaches neither the bridge nor the assets. An accepted upgrade on /bridge leaves the
 * loop for good: the socket moves to the bridge's executor and a WebSocket session takes over.
 * Other requests are answered from the assets or with a plain-text error.
 */
#include "host/assets/assets.h"
#include "host/headless/request_checks.h"
#include "host/headless/sessions.h"
#include "host/headless/ws_session.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>

namespace quorvane::host::headless {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;

namespace {

// Set once per round and not renewed before the write, so idle waiting, reading the request and
// sending the answer share these 30 seconds.
constexpr auto kReadTimeout = std::chrono::seconds(30);
constexpr std::size_t kHeaderLimit = 16 * 1024;
constexpr std::size_t kBodyLimit = 64 * 1024;  // the server takes no uploads

http::response<http::string_body> text_response(const http::request<http::string_body>& req, http::status status,
                                                std::string body) {
  http::response<http::string_body> res{status, req.version()};
  res.set(http::field::content_type, "text/plain; charset=utf-8");
  res.body() = std::move(body);
  return res;
}

std::string_view header_or_empty(const http::request<http::string_body>& req, http::field f) {
  auto it = req.find(f);
  return it == req.end() ? std::string_view{} : std::string_view(it->value().data(), it->value().size());
}

}  // namespace

asio::awaitable<void> http_session(tcp::socket socket, std::shared_ptr<ServerShared> shared) {
  beast::tcp_stream stream(std::move(socket));
  // Outlives the rounds: bytes read past the end of one request belong to the next one.
  beast::flat_buffer buffer;
  for (;;) {
    stream.expires_after(kReadTimeout);
    http::request_parser<http::string_body> parser;
    parser.header_limit(kHeaderLimit);
    parser.body_limit(kBodyLimit);
    auto [ec, n] = co_await http::async_read(stream, buffer, parser, asio::as_tuple(asio::use_awaitable));
    if (ec) break;
    auto req = parser.release();

    const bool upgrade = beast::websocket::is_upgrade(req);
    // The facts are views into req, so req must not be moved or changed while they are in use.
    RequestFacts facts;
    facts.host = header_or_empty(req, http::field::host);
    facts.target = std::string_view(req.target().data(), req.target().size());
    facts.cookie = header_or_empty(req, http::field::cookie);
    // An absent Origin and an empty one differ: for a WebSocket, absent leaves the optional unset
    // and passes, while an empty one has to match.
    if (req.find(http::field::origin) != req.end()) facts.origin = header_or_empty(req, http::field::origin);
    facts.websocket = upgrade;

    const auto check = check_request(facts, shared->port, shared->token);
    http::response<http::string_body> res;
    if (check.refusal != Refusal::None) {
      res = text_response(req, http::status::forbidden, "Forbidden\n");
      res.keep_alive(false);
    } else if (target_path(facts.target) == "/bridge") {
      if (upgrade) {
        stream.expires_never();
        // The connection moves to the bridge's own thread.
        tcp::socket here = stream.release_socket();
        boost::system::error_code moved;
        // A socket stays tied to the executor it was made with, so a second one takes over the
        // descriptor. release() detaches it from the first, whose destructor then no longer closes
        // it.
        tcp::socket there(shared->bridge_executor);
        const auto protocol = here.local_endpoint(moved).protocol();
        if (!moved) there.assign(protocol, here.release(moved), moved);
        if (moved) co_return;
        // The handshake request has already been read here, so it goes along for the session to
        // accept.
        start_ws_session(beast::tcp_stream(std::move(there)), std::move(req), shared);
        co_return;
      }
      res = text_response(req, http::status::upgrade_required, "WebSocket only\n");
    } else if (req.method() != http::verb::get && req.method() != http::verb::head) {
      res = text_response(req, http::status::method_not_allowed, "Method not allowed\n");
      res.set(http::field::allow, "GET, HEAD");
    } else if (auto asset = shared->assets->find(
                   facts.target, parse_accept_encoding(header_or_empty(req, http::field::accept_encoding)))) {
      // Compressed where the browser takes it; hashed names kept for good, the
      // rest checked again each time with the validator (304 when unchanged).
      const bool unchanged = etag_matches(header_or_empty(req, http::field::if_none_match), asset->etag);
      res = http::response<http::string_body>{unchanged ? http::status::not_modified : http::status::ok, req.version()};
      res.set(http::field::cache_control, cache_control_for(target_path(facts.target)));
      res.set(http::field::etag, asset->etag);
      if (asset->has_variants) res.set(http::field::vary, "Accept-Encoding");
      if (!unchanged) {
        res.set(http::field::content_type, asset->content_type);
        if (!asset->encoding.empty()) res.set(http::field::content_encoding, asset->encoding);
        res.body() = std::move(asset->bytes);
      }
    } else {
      res = text_response(req, http::status::not_found, "Not found\n");
    }
    // Sent only when the cookie did not already prove the token, so later requests work without
    // the query.
    if (check.token_in_query && check.refusal == Refusal::None) {
      res.set(http::field::set_cookie, token_cookie(shared->port, shared->token));
    }
    res.set("X-Content-Type-Options", "nosniff");
    // The start address carries the token: never pass it on as a referrer.
    res.set("Referrer-Policy", "no-referrer");
    // A refusal keeps the false set above, so the connection closes after the 403.
    if (check.refusal == Refusal::None) res.keep_alive(req.keep_alive());
    // Sets Content-Length from the body, so it comes after the body is final; a HEAD answer then
    // reports the length a GET would have.
    res.prepare_payload();
    if (req.method() == http::verb::head) {
      http::response_serializer<http::string_body> sr{res};
      sr.split(true);
      auto [werr, wn] = co_await http::async_write_header(stream, sr, asio::as_tuple(asio::use_awaitable));
      if (werr) break;
    } else {
      auto [werr, wn] = co_await http::async_write(stream, res, asio::as_tuple(asio::use_awaitable));
      if (werr) break;
    }
    if (!res.keep_alive()) break;
  }
  beast::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

}  // namespace quorvane::host::headless
