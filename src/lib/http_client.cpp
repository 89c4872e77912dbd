/*
 * Performs HTTP requests with libcurl, either blocking on the calling thread or awaited through
 * the shared multi handle. Both ways refuse bad requests first, set the same options on an easy
 * handle, let curl call back into one Transfer record while data arrives, and turn curl's result
 * plus that record into a response or a failure. The callbacks note why they stopped a transfer,
 * because curl's own code does not tell. An HttpConnection keeps a handle and its connections
 * between requests, except for requests with cookies, which use a handle of their own.
 */
#include "lib/http_client.h"

#include "lib/curl_multi.h"
#include "lib/runtime.h"
#include "lib/test_network.h"
#include "lib/url_text.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace quorvane {
namespace {

// Every public way into curl here calls this before it touches a handle; call_once makes later and
// simultaneous calls wait for the one initialisation.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct SlistDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// Clears a kept handle's options when a request ends: nothing in it then
// points at the request's own buffers, headers or callbacks any more, while
// its connections and caches stay for the next request.
// A one-off handle is not reset: its clean-up frees everything, while a reset
// would drop the cookie engine's list of files unfreed.
struct ResetOnExit {
  CURL* curl;
  ~ResetOnExit() {
    if (curl != nullptr) curl_easy_reset(curl);
  }
};

// State shared by the callbacks of one request and read by outcome_of afterwards. Curl holds its
// address, so it must not move while the transfer runs.
struct Transfer {
  CURL* curl = nullptr;
  const HttpRequest* request = nullptr;
  HttpResponse response;
  bool head_delivered = false;
  bool aborted_by_caller = false;
  bool body_too_large = false;
  bool refused = false;  // by the loopback-only guard
  long status_line = 0;  // of the response whose headers are arriving
  std::optional<std::string> redirect_refusal;
  // Counted separately from response.body, which stays empty when the chunks go to on_chunk.
  std::uint64_t body_bytes = 0;

  // Runs on the first body bytes, or from outcome_of when a response had none, so on_head is
  // called at most once and before any chunk. It answers false only on that first call; a caller
  // must stop right then, since later calls return true.
  bool deliver_head() {
    if (head_delivered) return true;
    head_delivered = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
    if (request->max_body_bytes) {
      curl_off_t announced = -1;
      curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
      // Curl gives -1 when no length was announced, and then only the running count in on_body
      // applies. With a bound of 1000, an announced 1001 is refused before a byte is stored, while
      // 1000 passes.
      if (announced > 0 && static_cast<std::uint64_t>(announced) > *request->max_body_bytes) {
        body_too_large = true;
        return false;
      }
    }
    if (request->on_head && !request->on_head(response.status, response.headers)) {
      aborted_by_caller = true;
      return false;
    }
    return true;
  }
};

// The guard's judgement of the URL about to be contacted (the first one and
// each redirect curl follows), made before its host name is resolved.
std::optional<std::string> guard_refusal_for(const char* url) {
  if (!loopback_only_network()) return std::nullopt;
  CURLU* u = curl_url();
  // Without a parser the URL cannot be judged, so it is refused rather than let through.
  if (u == nullptr) return loopback_guard_text("?");
  std::string host;
  long port = 0;
  if (curl_url_set(u, CURLUPART_URL, url, 0) == CURLUE_OK) {
    char* h = nullptr;
    char* p = nullptr;
    if (curl_url_get(u, CURLUPART_HOST, &h, 0) == CURLUE_OK && h != nullptr) host = h;
    // The flag fills in the scheme's port when the URL names none: an https URL is then judged
    // with 443.
    if (curl_url_get(u, CURLUPART_PORT, &p, CURLU_DEFAULT_PORT) == CURLUE_OK && p != nullptr) {
      port = std::strtol(p, nullptr, 10);
    }
    curl_free(h);
    curl_free(p);
  }
  curl_url_cleanup(u);
  return loopback_guard_refusal(host, static_cast<std::uint16_t>(port), url_for_messages(url));
}

// A nonzero return makes curl give up before it looks the name up. The flag is what lets
// outcome_of tell this from an ordinary lookup failure.
int on_resolver_start(void*, void*, void* user) {
  auto* t = static_cast<Transfer*>(user);
  char* url = nullptr;
  curl_easy_getinfo(t->curl, CURLINFO_EFFECTIVE_URL, &url);
  if (url != nullptr && guard_refusal_for(url)) {
    t->refused = true;
    return 1;
  }
  return 0;
}

// The last word: whatever address curl reached by any road (a redirect, a
// proxy), a socket to it is opened only on loopback.
curl_socket_t on_open_socket(void* user, curlsocktype, curl_sockaddr* address) {
  auto* t = static_cast<Transfer*>(user);
  if (!is_loopback_address(&address->addr)) {
    t->refused = true;
    return CURL_SOCKET_BAD;
  }
  // Close-on-exec keeps the socket from being inherited by programs this process starts.
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

bool iequals(std::string_view a, std::string_view b);

// A Location value made absolute against the URL that answered it.
std::optional<std::string> redirect_target(CURL* curl, const std::string& location) {
  char* current = nullptr;
  curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &current);
  CURLU* u = curl_url();
  if (u == nullptr || current == nullptr) {
    curl_url_cleanup(u);
    return std::nullopt;
  }
  std::optional<std::string> out;
  char* joined = nullptr;
  if (curl_url_set(u, CURLUPART_URL, current, 0) == CURLUE_OK &&
      curl_url_set(u, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_URL, &joined, 0) == CURLUE_OK && joined != nullptr) {
    out = joined;
  }
  curl_free(joined);
  curl_url_cleanup(u);
  return out;
}

// Curl calls this once per complete header line. Any return other than the line's length ends the
// transfer with an error.
size_t on_header(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * n);
  if (line.rfind("HTTP/", 0) == 0) {
    t->response.headers.clear();  // a new response (after a redirect or 100 Continue)
    const auto space = line.find(' ');
    // For "HTTP/1.1 302 Found" the three characters after the first space give 302; a line without
    // a space gives 0, which never counts as a redirect.
    t->status_line =
        space == std::string_view::npos ? 0 : std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
    return size * n;
  }
  auto colon = line.find(':');
  // The blank line that closes the headers also ends up here and is accepted.
  if (colon == std::string_view::npos) return size * n;
  auto trim = [](std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.remove_suffix(1);
    return s;
  };
  // Splits at the first colon, so colons inside a value survive. Repeated headers stay as separate
  // entries in order of arrival.
  t->response.headers.emplace_back(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
  // Integer division puts 300 to 399 in one class; 304 is left out because it answers a
  // conditional request and sends nobody elsewhere.
  if (t->request->redirect_check && t->request->follow_redirects && t->status_line / 100 == 3 &&
      t->status_line != 304 && iequals(t->response.headers.back().first, "Location")) {
    // Judged here, before curl follows it: the next hop is never contacted when refused.
    auto target = redirect_target(t->curl, t->response.headers.back().second);
    t->redirect_refusal =
        target ? t->request->redirect_check(*target) : std::optional<std::string>("invalid redirect location");
    // A return of 0 for a line that is not empty stops curl, and outcome_of then reports this text
    // in place of curl's write error.
    if (t->redirect_refusal) return 0;
  }
  return size * n;
}

size_t on_body(char* data, size_t size, size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (!t->deliver_head()) return 0;
  std::string_view chunk(data, size * n);
  t->body_bytes += chunk.size();
  // Tested before the chunk is passed on. With a bound of 10 and two chunks of 6 bytes, the first
  // is delivered and the second, making 12, ends the transfer undelivered. Exactly 10 bytes are
  // allowed.
  if (t->request->max_body_bytes && t->body_bytes > *t->request->max_body_bytes) {
    t->body_too_large = true;
    return 0;
  }
  if (t->request->on_chunk) {
    if (!t->request->on_chunk(chunk)) {
      t->aborted_by_caller = true;
      return 0;
    }
  } else {
    t->response.body.append(chunk);
  }
  return size * n;
}

// Curl calls this repeatedly during a transfer, also while no data moves, which is how a cancel
// flag set by another thread takes effect.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (t->request->cancel != nullptr && t->request->cancel->load()) {
    t->aborted_by_caller = true;
    return 1;
  }
  return 0;
}

// Sizes are compared first because std::equal trusts the second range to be as long as the first.
// The casts matter since std::tolower is undefined for negative char values.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

// Returns the first match only; a header that can repeat must be read from the list itself.
std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (iequals(k, name)) return v;
  }
  return std::nullopt;
}

// A line break would start another header line in the request. A null byte counts too, because the
// lines go to curl as C strings and would be cut short there.
bool header_has_line_break(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos || text.find('\0') != std::string_view::npos;
}

void HttpClient::set_test_overrides(std::optional<std::string> ca_file, std::vector<std::string> connect_to) {
  set_test_routing(std::move(ca_file), std::move(connect_to));
}

HttpConnection::HttpConnection() = default;
HttpConnection::~HttpConnection() { release(); }
// The source is left with null handles, so its destructor does not free what the new object now
// owns.
HttpConnection::HttpConnection(HttpConnection&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      cache_(std::exchange(other.cache_, nullptr)),
      multi_(std::move(other.multi_)) {}
HttpConnection& HttpConnection::operator=(HttpConnection&& other) noexcept {
  if (this != &other) {
    // What this object held is closed before the new handles are taken over; otherwise they would
    // leak.
    release();
    handle_ = std::exchange(other.handle_, nullptr);
    cache_ = std::exchange(other.cache_, nullptr);
    multi_ = std::move(other.multi_);
  }
  return *this;
}

void HttpConnection::release() {
  // The handle lets go of the cache first; the cache then closes what it kept.
  if (handle_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(std::exchange(handle_, nullptr)));
  if (cache_ != nullptr) curl_share_cleanup(static_cast<CURLSH*>(std::exchange(cache_, nullptr)));
  multi_.reset();
}

// Made on first use and shares connections only. On failure the member stays null, so send reports
// an error and a later call tries again.
void* HttpConnection::connection_cache() {
  if (cache_ == nullptr) {
    CURLSH* share = curl_share_init();
    if (share != nullptr && curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) != CURLSHE_OK) {
      curl_share_cleanup(std::exchange(share, nullptr));
    }
    cache_ = share;
  }
  return cache_;
}

// One handle runs one transfer at a time, so a connection must not be used by two requests at
// once.
void* HttpConnection::easy() {
  if (handle_ == nullptr) handle_ = curl_easy_init();
  return handle_;
}

CurlMulti& HttpConnection::multi(const boost::asio::any_io_executor& executor) {
  // Looked up once and then kept: an executor passed in later calls has no effect while this multi
  // is held.
  if (multi_ == nullptr) multi_ = CurlMulti::shared_on(executor);
  return *multi_;
}

namespace {

// Everything one request hands to a handle: kept at one address (curl's
// callbacks point into it) until the transfer ends.
struct PreparedTransfer {
  Transfer t;
  // Starts empty, which is how outcome_of sees that curl left no text of its own.
  char errbuf[CURL_ERROR_SIZE] = {0};
  Slist headers;
  Slist connect_to;
};

// Refusals made before anything is sent.
std::optional<HttpFailure> refusal_before_sending(const HttpRequest& request) {
  for (const auto& [k, v] : request.headers) {
    if (header_has_line_break(k) || header_has_line_break(v)) {
      return HttpFailure{"invalid header value: line breaks are not allowed in header " + k};
    }
  }
  // Covers the first URL only; redirect hops are judged by the callbacks while the transfer runs.
  if (auto refusal = guard_refusal_for(request.url.c_str())) {
    HttpFailure f{*refusal};
    f.refused = true;
    return f;
  }
  return std::nullopt;
}

// Curl copies the strings given as options but not the body, the error buffer, the lists or the
// callback data. Both request and p must therefore stay in place until the transfer ends.
void set_request_options(CURL* c, const HttpRequest& request, std::chrono::seconds timeout, PreparedTransfer& p) {
  p.t.curl = c;
  p.t.request = &request;
  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, p.errbuf);
  // Keeps curl from using signals for its time-outs, which is not sound in a program with several
  // threads.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  // Without this a redirect could lead curl to a scheme that the first URL is not allowed to use.
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  if (request.cookies) curl_easy_setopt(c, CURLOPT_COOKIEFILE, "");  // in-memory, dies with the handle
  // Whole request, from sending to the last byte; no connect or low-speed limits.
  const long ms = static_cast<long>(std::max<std::chrono::milliseconds::rep>(
      1, std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count()));
  // At least 1, because 0 tells curl to wait without limit: a time-out of 0 seconds becomes 1 ms.
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, ms);
  if (request.stall_limit) {
    // Together these end a transfer that stays below one byte per second for the given number of
    // seconds.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(std::max<std::int64_t>(1, request.stall_limit->count())));
  }
  if (request.connect_timeout) {
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(std::max<std::chrono::milliseconds::rep>(1, request.connect_timeout->count())));
  }
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &p.t);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &p.t);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &p.t);
  // Curl's default is no progress calls; without this line on_progress would not run and the
  // cancel flag would go unseen.
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);

  // Tells curl that no body follows. Sending the word HEAD as a custom method would leave it
  // waiting for one.
  if (request.method == "HEAD") {
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  } else if (request.method != "GET" || request.body) {
    // Needed for a GET with a body as well, since setting a body makes curl send POST unless the
    // method is named.
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (request.body) {
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body->data());
    // The explicit size lets the body contain null bytes; curl would otherwise measure it as a C
    // string.
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
  }

  curl_slist* list = nullptr;
  // curl adds "Expect: 100-continue" to large bodies; peers do not expect it.
  list = curl_slist_append(list, "Expect:");
  bool has_content_type = false;
  for (const auto& [k, v] : request.headers) {
    std::string line = v.empty() ? k + ";" : k + ": " + v;  // "Name;" sends an empty value
    list = curl_slist_append(list, line.c_str());
    has_content_type = has_content_type || iequals(k, "Content-Type");
  }
  // curl would label a body as a form on its own; the caller decides the type.
  if (request.body && !has_content_type) list = curl_slist_append(list, "Content-Type:");
  // Handed to p because curl keeps only the pointer to the list.
  p.headers.reset(list);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, p.headers.get());

  // A local copy is enough for the certificate path, which curl copies, but the connect-to list is
  // not copied and so lives in p.
  const TestNetwork routing = current_test_network();
  if (routing.ca_file) curl_easy_setopt(c, CURLOPT_CAINFO, routing.ca_file->c_str());
  curl_slist* ct = nullptr;
  for (const auto& e : routing.connect_to) ct = curl_slist_append(ct, e.c_str());
  p.connect_to.reset(ct);
  if (ct != nullptr) curl_easy_setopt(c, CURLOPT_CONNECT_TO, ct);
  if (routing.loopback_only) {
    curl_easy_setopt(c, CURLOPT_RESOLVER_START_FUNCTION, on_resolver_start);
    curl_easy_setopt(c, CURLOPT_RESOLVER_START_DATA, &p.t);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETFUNCTION, on_open_socket);
    curl_easy_setopt(c, CURLOPT_OPENSOCKETDATA, &p.t);
  }
}

// Checks what the callbacks recorded before it looks at curl's code, since several different stops
// share one code. It must run before the handle is reset, because it still reads details of the
// transfer from it.
HttpOutcome outcome_of(CURLcode rc, const HttpRequest& request, PreparedTransfer& p) {
  Transfer& t = p.t;
  CURL* c = t.curl;
  const std::string shown = url_for_messages(request.url);
  auto too_large = [&] {
    HttpFailure f{"response body larger than the bound of " + std::to_string(*request.max_body_bytes) +
                  " bytes: " + shown};
    f.body_too_large = true;
    return f;
  };
  if (rc == CURLE_OK) {
    // A response without a body has not had its head delivered yet, so on_head can still turn it
    // down here.
    if (!t.deliver_head()) return t.body_too_large ? too_large() : HttpFailure{"request aborted", false, true};
    char* eff = nullptr;
    curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &eff);
    if (eff != nullptr) t.response.effective_url = eff;
    return std::move(t.response);
  }
  if (t.body_too_large) return too_large();
  if (t.redirect_refusal) return HttpFailure{*t.redirect_refusal};
  if (t.refused) {
    char* eff = nullptr;
    curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &eff);
    // The effective URL is the hop that was refused, which may differ from the one requested.
    HttpFailure f{loopback_guard_text(url_for_messages(eff != nullptr ? eff : request.url.c_str()))};
    f.refused = true;
    return f;
  }
  HttpFailure f;
  f.timed_out = rc == CURLE_OPERATION_TIMEDOUT;
  // A cancelled awaited transfer ends with the same code as one a callback stopped.
  f.aborted = t.aborted_by_caller || rc == CURLE_ABORTED_BY_CALLBACK;
  if (f.timed_out && request.connect_timeout) {
    // Zero until the connection (TLS included) is ready to carry the request.
    curl_off_t ready = 0;
    curl_easy_getinfo(c, CURLINFO_PRETRANSFER_TIME_T, &ready);
    f.connect_timed_out = ready == 0;
  }
  // Curl uses the same code for a stall and for the overall time limit, so only the start of its
  // error text tells them apart.
  const bool stalled =
      f.timed_out && request.stall_limit && std::string_view(p.errbuf).starts_with("Operation too slow");
  // From the narrowest case to the widest: a failed connect and a stall both have timed_out set
  // too and would otherwise get the general text.
  if (f.connect_timed_out) {
    f.message = "connect timed out: " + shown;
  } else if (stalled) {
    f.message = "transfer stalled: nothing received for " + std::to_string(request.stall_limit->count()) + " s";
  } else if (f.timed_out) {
    f.message = "operation timed out";
  } else if (f.aborted) {
    f.message = "request aborted";
  } else {
    f.message = p.errbuf[0] != '\0' ? std::string(p.errbuf) : std::string(curl_easy_strerror(rc));
  }
  return f;
}

}  // namespace

HttpOutcome HttpClient::perform(const HttpRequest& request) const {
  // Lives for this one call, so its connections are closed on return.
  HttpConnection once;
  return perform(request, once);
}

HttpOutcome HttpClient::perform(const HttpRequest& request, HttpConnection& connection) const {
  global_init();
  if (auto refusal = refusal_before_sending(request)) return *refusal;
  // A cookie store belongs to one request: such a request never shares a
  // handle, whose cookie engine would outlive it.
  HttpConnection own;
  CURL* c = (request.cookies ? own : connection).easy();
  if (c == nullptr) return HttpFailure{"failed to initialise the HTTP client"};
  PreparedTransfer prepared;
  set_request_options(c, request, timeout_, prepared);
  // Declared after prepared and so destroyed before it: the handle drops its pointers while the
  // buffers they point at still exist. Null means no reset.
  const ResetOnExit reset_after{request.cookies ? nullptr : c};
  return outcome_of(curl_easy_perform(c), request, prepared);
}

// A coroutine that holds both arguments by reference; the caller must keep them alive until it
// completes.
boost::asio::awaitable<HttpOutcome> HttpClient::send(const HttpRequest& request, HttpConnection& connection) const {
  global_init();
  if (auto refusal = refusal_before_sending(request)) co_return *refusal;
  HttpConnection own;  // as in perform: a cookie store never rides on a kept handle
  HttpConnection& kept = request.cookies ? own : connection;
  CURL* c = kept.easy();
  if (c == nullptr) co_return HttpFailure{"failed to initialise the HTTP client"};
  const boost::asio::any_io_executor executor = co_await boost::asio::this_coro::executor;
  CurlMulti& multi = kept.multi(executor);
  CURLSH* cache = static_cast<CURLSH*>(kept.connection_cache());
  if (cache == nullptr) co_return HttpFailure{"failed to initialise the HTTP client"};
  PreparedTransfer prepared;
  set_request_options(c, request, timeout_, prepared);
  // Connections then go into the cache owned by this HttpConnection instead of the shared multi's,
  // and close when it is released.
  curl_easy_setopt(c, CURLOPT_SHARE, cache);
  const ResetOnExit reset_after{request.cookies ? nullptr : c};
  auto transfer = multi.async_transfer(c, boost::asio::use_awaitable);
  // Everything curl points at lives in the suspended coroutine frame meanwhile. A cancelled wait
  // resumes with CURLE_ABORTED_BY_CALLBACK, which outcome_of reports as aborted.
  const CURLcode rc = co_await std::move(transfer);
  co_return outcome_of(rc, request, prepared);
}

boost::asio::awaitable<HttpOutcome> HttpClient::send(const HttpRequest& request, boost::asio::thread_pool& pool) const {
  // The job gets its own copies of client and request, and perform blocks a pool thread instead of
  // the awaiting one. No connection is kept afterwards.
  HttpClient self = *this;
  auto work = [self, request] { return self.perform(request); };
  HttpOutcome outcome = co_await run_blocking(pool, work);
  co_return outcome;
}

std::variant<HttpClient, std::string> http_client_with_timeout(std::uint64_t seconds) {
  global_init();
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  // Tested when the client is made, so a curl built without TLS is reported at once rather than by
  // the first https request.
  if (info == nullptr || (info->features & CURL_VERSION_SSL) == 0) {
    return std::string("TLS back end could not be initialised");
  }
  using Rep = std::chrono::seconds::rep;
  // The limit leaves room for the later conversion to milliseconds: with a 64-bit count it is
  // 9223372036854775 seconds, which still fits after multiplying by 1000. Larger values are capped
  // instead of wrapping to a negative time.
  const Rep capped = seconds > static_cast<std::uint64_t>(std::numeric_limits<Rep>::max() / 1000)
                         ? std::numeric_limits<Rep>::max() / 1000
                         : static_cast<Rep>(seconds);
  return HttpClient(std::chrono::seconds(capped));
}

}  // namespace quorvane
