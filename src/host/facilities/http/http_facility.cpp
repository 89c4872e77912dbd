// The page's HTTP client. Every URL, the first and each redirect target, is
// checked against the fetch scope before a byte is sent to it: redirects are
// followed here, not by the transfer library.
#include "host/facilities/facility_parts.h"
#include "host/facilities/support/facility_support.h"
#include "lib/http_client.h"
#include "lib/url_text.h"

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>

namespace quorvane::host {
namespace {

constexpr int kMaxRedirects = 10;

// Maps a request id to the flag its transfer polls. The flag is shared, so it stays valid for the
// running fetch after its entry is erased.
class CancelTable {
 public:
  std::shared_ptr<std::atomic<bool>> open(const std::string& rid) {
    auto flag = std::make_shared<std::atomic<bool>>(false);
    // A request without an id still gets a flag, so fetch() needs no null check; it just cannot be
    // cancelled.
    if (rid.empty()) return flag;
    std::lock_guard lk(m_);
    flags_[rid] = flag;
    return flag;
  }
  void close(const std::string& rid) {
    std::lock_guard lk(m_);
    flags_.erase(rid);
  }
  bool cancel(const std::string& rid) {
    std::lock_guard lk(m_);
    auto it = flags_.find(rid);
    if (it == flags_.end()) return false;
    it->second->store(true);
    return true;
  }

 private:
  std::mutex m_;
  std::map<std::string, std::shared_ptr<std::atomic<bool>>> flags_;
};

// Takes an object or an array of [name, value] pairs; the array form can repeat a name. A missing
// or null argument gives no headers.
HttpHeaders read_headers(const nlohmann::json& args) {
  HttpHeaders out;
  if (!args.contains("headers") || args["headers"].is_null()) return out;
  const auto& h = args["headers"];
  auto bad = [] { return FacilityError("argument headers must be name/value texts"); };
  if (h.is_object()) {
    for (const auto& [k, v] : h.items()) {
      if (!v.is_string()) throw bad();
      out.emplace_back(k, v.get<std::string>());
    }
  } else if (h.is_array()) {
    for (const auto& pair : h) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) throw bad();
      out.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
  } else {
    throw bad();
  }
  for (const auto& [k, v] : out) {
    // A line break would end the header early and let the rest pass as further header lines. Both
    // input forms go through this one check.
    if (header_has_line_break(k) || header_has_line_break(v)) {
      throw FacilityError("invalid header value: line breaks are not allowed in header " + k);
    }
  }
  return out;
}

// Scheme, host and port all count: going from https on 443 to http on 80 at the same host changes
// the origin. An unparsable URL stands for itself, so it matches just an identical text.
std::string origin_of(const std::string& url) {
  auto p = parse_url(url);
  return p ? p->scheme + "://" + p->host + ":" + std::to_string(p->port) : url;
}

// Header names are case-insensitive in HTTP, so "Authorization" and "AUTHORIZATION" must both
// match.
void drop_credentials(HttpHeaders& headers) {
  std::erase_if(headers, [](const auto& kv) {
    std::string k = kv.first;
    for (auto& c : k) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return k == "authorization" || k == "cookie" || k == "proxy-authorization";
  });
}

nlohmann::ordered_json response_json(const HttpResponse& r, const std::string& url, const std::string& type) {
  nlohmann::ordered_json out;
  out["status"] = r.status;
  out["url"] = url;
  nlohmann::ordered_json headers = nlohmann::ordered_json::array();
  for (const auto& [k, v] : r.headers) {
    // JSON text must be UTF-8, so a header that is not is left out rather than failing the whole
    // reply.
    if (is_valid_utf8(k) && is_valid_utf8(v)) headers.push_back({k, v});
  }
  out["headers"] = std::move(headers);
  // The page tells the two forms apart by key: "body" holds text, "bodyBase64" holds bytes.
  // "binary" forces base64 even for valid text; other types use it when the body is not UTF-8.
  if (type != "binary" && is_valid_utf8(r.body)) {
    out["body"] = r.body;
  } else {
    out["bodyBase64"] = base64_encode(r.body);
  }
  return out;
}

// The URL to send: the scope's normalised form of it, or the refusal.
std::string admitted_url(const Scopes& scopes, const FacilityCall& c, std::string_view url) {
  auto admitted = scopes.admit_url(c.op, url);
  if (auto* refusal = std::get_if<std::string>(&admitted)) throw FacilityError(*refusal);
  return std::get<AdmittedUrl>(admitted).text;
}

// Checks the URL and arguments, then sends one request per hop until a response is not a
// followable redirect. Failures leave as FacilityError.
nlohmann::ordered_json fetch(const Scopes& scopes, CancelTable& cancels, const FacilityCall& c) {
  std::string url = admitted_url(scopes, c, arg_text(c.args, "url"));

  HttpRequest req;
  req.method = opt_text(c.args, "method").value_or("GET");
  // The POST test in the redirect step compares exact text, so "post" has to become "POST" here.
  for (auto& ch : req.method) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (req.method.empty() || req.method.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") != std::string::npos) {
    throw FacilityError("invalid HTTP method: " + req.method);
  }
  req.headers = read_headers(c.args);
  if (auto text = opt_text(c.args, "body")) req.body = *text;
  // Comes second, so bodyBase64 wins when both body arguments are given.
  if (auto b64 = opt_text(c.args, "bodyBase64")) req.body = base64_decode(*b64);
  req.follow_redirects = false;
  std::string type = opt_text(c.args, "responseType").value_or("auto");

  if (auto connect_ms = opt_u64(c.args, "connectTimeoutMs")) {
    if (*connect_ms == 0) throw FacilityError("argument connectTimeoutMs must be at least 1");
    req.connect_timeout = std::chrono::milliseconds(std::min<std::uint64_t>(*connect_ms, 86'400'000));
  }
  req.max_body_bytes = opt_u64(c.args, "maxBodyBytes").value_or(kDefaultMaxBodyBytes);
  auto ms = opt_u64(c.args, "timeoutMs").value_or(60000);
  // Milliseconds round up to whole seconds: 1500 gives (1500 + 999) / 1000 = 2, and 0 gives 0,
  // raised to 1.
  auto client = http_client_with_timeout(std::max<std::uint64_t>(1, (ms + 999) / 1000));
  if (auto* err = std::get_if<std::string>(&client)) throw FacilityError(*err);

  std::string rid = opt_text(c.args, "rid").value_or("");
  auto flag = cancels.open(rid);
  // A raw pointer: the local flag must outlive each perform() call.
  req.cancel = flag.get();
  // Removes the table entry on every way out, including the throws below. It refers to rid, so it
  // must be declared after it.
  struct Close {
    CancelTable& t;
    const std::string& rid;
    ~Close() {
      if (!rid.empty()) t.close(rid);
    }
  } close{cancels, rid};

  for (int hop = 0;; ++hop) {
    req.url = url;
    auto outcome = std::get<HttpClient>(client).perform(req);
    if (auto* f = std::get_if<HttpFailure>(&outcome)) {
      // Tested first because a cancelled transfer also comes back as a failure and would otherwise
      // be reported as a network error.
      if (flag->load()) throw FacilityError("request cancelled");
      if (f->timed_out && !f->connect_timed_out) throw FacilityError("request timed out: " + url_for_messages(url));
      throw FacilityError(f->message);
    }
    auto& r = std::get<HttpResponse>(outcome);
    auto location = r.header("Location");
    bool redirect = r.status == 301 || r.status == 302 || r.status == 303 || r.status == 307 || r.status == 308;
    // A redirect status without a Location header goes to the page as an ordinary response.
    if (!redirect || !location) return response_json(r, url, type);
    // hop is 0 for the first request, so ten redirects are followed and an eleventh fails.
    if (hop >= kMaxRedirects) throw FacilityError("too many redirects: " + url_for_messages(url));
    auto next = resolve_url(url, *location);
    if (!next) throw FacilityError("invalid redirect location from " + url_for_messages(url));
    // The target has to pass the scope before it becomes url, which the next pass sends to.
    next = admitted_url(scopes, c, *next);
    // 303 turns the request into a bodiless GET, as do 301 and 302 after a POST; 307 and 308
    // repeat method and body unchanged.
    if (r.status == 303 || ((r.status == 301 || r.status == 302) && req.method == "POST")) {
      req.method = "GET";
      req.body.reset();
    }
    // Compare while url still holds the old hop. Dropped headers stay dropped, even if a later
    // redirect returns to the first origin.
    if (origin_of(*next) != origin_of(url)) drop_credentials(req.headers);
    url = *next;
  }
}

}  // namespace

void register_http_facility(FacilityRegistry& registry, const HostEnv& env, ScopesPtr scopes) {
  // Shared by the fetch and cancel handlers, which keep it alive; separate tables would leave
  // cancel finding nothing.
  auto cancels = std::make_shared<CancelTable>();
  registry.add("http|fetch", blocking_handler(env.runtime, [scopes, cancels](const FacilityCall& c) {
                 return fetch(*scopes, *cancels, c);
               }));
  auto cancel = inline_handler([cancels](const FacilityCall& c) -> nlohmann::ordered_json {
    return cancels->cancel(arg_text(c.args, "rid"));  // false: nothing in flight under that id
  });
  registry.add("http|fetch_cancel", cancel);
  registry.add("http|fetch_cancel_body", cancel);
}

}  // namespace quorvane::host
