#pragma once
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quorvane {

class CurlMulti;

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  HttpHeaders headers;
  std::optional<std::string> body;
  bool follow_redirects = true;
  // A cookie store for this one request: cookies set by a reply reach later
  // redirects of the same request, never another request.
  bool cookies = false;
  // Called once the status line and headers are in; return false to abort.
  std::function<bool(long status, const HttpHeaders&)> on_head;
  // Called for each piece of body; return false to abort. When set, the body
  // is not collected into the response.
  std::function<bool(std::string_view)> on_chunk;
  // Checked while the transfer runs; setting it aborts the request.
  const std::atomic<bool>* cancel = nullptr;
  // Limit on establishing the connection (TCP and TLS), within the whole time-out.
  std::optional<std::chrono::milliseconds> connect_timeout;
  // Ends a transfer that receives nothing for this long, however long the
  // whole time-out still runs.
  std::optional<std::chrono::seconds> stall_limit;
  // The body may not exceed this: a larger announced length fails before any
  // of the body is read, and a longer stream fails once it passes the bound.
  std::optional<std::uint64_t> max_body_bytes;
  // Judges each redirect target (absolute) before it is followed: a refusal
  // text ends the request with that text and nothing is sent to the target.
  std::function<std::optional<std::string>(const std::string& url)> redirect_check;
};

// The bound on a response body where the caller names none: replies are kept
// whole in memory, so a service streaming without end must not fill it.
inline constexpr std::uint64_t kDefaultMaxBodyBytes = 256ull << 20;

struct HttpResponse {
  long status = 0;
  HttpHeaders headers;  // of the final response, names as sent
  std::string body;
  std::string effective_url;

  // First value of a header, compared case-insensitively.
  std::optional<std::string> header(std::string_view name) const;
};

struct HttpFailure {
  std::string message;  // readable cause, no credentials
  bool timed_out = false;
  bool aborted = false;
  bool connect_timed_out = false;  // timed out before a connection was made
  bool body_too_large = false;     // the body passed max_body_bytes
  bool refused = false;            // the loopback-only test network stopped it, unsent
};

using HttpOutcome = std::variant<HttpResponse, HttpFailure>;

// A transfer handle kept from one request to the next by one owner (a polling
// task): its open connections, name cache and buffers serve the next request
// to the same peer instead of being set up again. Requests through it run one
// after another, never two at once; each still brings its own options and
// time-out. Requests with a cookie store never go through it. Awaited
// requests run on the runtime's shared multi handle, while the connections
// they open stay in a cache of this handle's own: still this owner's alone.
class HttpConnection {
 public:
  HttpConnection();
  ~HttpConnection();
  HttpConnection(HttpConnection&&) noexcept;
  HttpConnection& operator=(HttpConnection&&) noexcept;
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  // Closes what is kept open; the next request starts afresh.
  void release();

 private:
  friend class HttpClient;
  void* easy();              // CURL*, made on first use; null when curl cannot make one
  void* connection_cache();  // CURLSH* holding this handle's connections
  CurlMulti& multi(const boost::asio::any_io_executor& executor);

  void* handle_ = nullptr;
  void* cache_ = nullptr;
  std::shared_ptr<CurlMulti> multi_;  // taken on the first awaited request
};

// One HTTP client with a whole-request time-out: TLS with the system's
// trust store, the proxy environment variables, redirects followed, no cookies
// kept, no default headers.
class HttpClient {
 public:
  explicit HttpClient(std::chrono::seconds timeout) : timeout_(timeout) {}

  std::chrono::seconds timeout() const { return timeout_; }

  // Runs the request on the calling thread.
  HttpOutcome perform(const HttpRequest& request) const;
  // The same through a kept handle, reusing its connections.
  HttpOutcome perform(const HttpRequest& request, HttpConnection& connection) const;

  // The same awaited on the caller's executor, with no thread hop: the
  // transfer runs on the connection's multi handle while the caller waits.
  // The caller keeps `request` and `connection` alive until the result
  // arrives; cancelling the await ends the request as aborted.
  boost::asio::awaitable<HttpOutcome> send(const HttpRequest& request, HttpConnection& connection) const;

  // Runs the request on the blocking pool.
  // The caller keeps `request` alive until the result arrives (await at once).
  boost::asio::awaitable<HttpOutcome> send(const HttpRequest& request, boost::asio::thread_pool& pool) const;

  // Test-only: trust this CA bundle instead of the system one, and map host:port pairs
  // ("host:port:addr:port", curl's connect-to form) so fixed service hosts
  // reach loopback peers. Never set outside tests (lib/test_network.h).
  static void set_test_overrides(std::optional<std::string> ca_file, std::vector<std::string> connect_to);

 private:
  std::chrono::seconds timeout_;
};

// Builds a client whose every request must finish within `seconds`; returns
// the client, or the build error's own text.
std::variant<HttpClient, std::string> http_client_with_timeout(std::uint64_t seconds);

// True when a header name or value would break the request line structure.
bool header_has_line_break(std::string_view text);

}  // namespace quorvane
