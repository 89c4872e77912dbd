/*
 * Checks credentials against an invoicing service and sends invoices to it. Both public coroutines
 * take the same path: parse the credentials, build a client, pick the service, build its request,
 * send it on the pool and judge the status. They differ in how they report trouble: the check
 * turns a failed request into a "valid": false record, the export throws CommandError. The
 * differences between the services sit in the request builders and in the lookup of the identifier
 * in the reply.
 */
#include "commands/accounting/invoicing_services.h"

#include "commands/accounting/service_request.h"
#include "lib/command_error.h"
#include "lib/response_json.h"

#include <cstdint>
#include <limits>

namespace quorvane::accounting {
namespace {

// The factory answers either a client or an error text; the text becomes a CommandError, so
// callers always hold a usable client.
HttpClient build_client(std::uint64_t seconds) {
  auto built = http_client_with_timeout(seconds);
  if (auto* error = std::get_if<std::string>(&built)) throw CommandError(*error);
  return std::get<HttpClient>(built);
}

// Leaves the request's default method in place and sets no body; the services differ only in
// address and in where the secret travels.
HttpRequest check_request(const ServiceCredentials& c, const ServiceHosts& hosts) {
  HttpRequest req;
  req.headers = {{"Accept", "application/json"}};
  switch (c.service) {
    case Service::Wfirma:
      req.url = hosts.wfirma + "/companies/get";
      req.headers.emplace_back("Authorization", "Bearer " + c.api_key);
      break;
    case Service::Ifirma:
      req.url = hosts.ifirma + "/iapi/abonent.json";
      req.headers.emplace_back("Authorization", basic_authorization(c.login, c.api_key));
      break;
    case Service::Fakturownia:
      // The service takes its token only in the query for this request.
      req.url = account_base(hosts, c.domain) + "/account.json?api_token=" + percent_encode(c.api_token);
      break;
  }
  return req;
}

// Builds a create or an update depending on external_id. dump() throws on strings that are not
// valid UTF-8, so the caller must be ready for a json exception.
HttpRequest export_request(const ServiceCredentials& c, const ServiceHosts& hosts, const nlohmann::json& invoice,
                           const std::optional<std::string>& external_id) {
  HttpRequest req;
  req.method = "POST";
  req.headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
  switch (c.service) {
    case Service::Wfirma:
      // The identifier is encoded because it becomes a path segment: "12/3" turns into "12%2F3"
      // and cannot add a segment.
      req.url = hosts.wfirma + (external_id ? "/invoices/edit/" + percent_encode(*external_id) : "/invoices/add");
      req.headers.emplace_back("Authorization", "Bearer " + c.api_key);
      req.body = invoice.dump();
      break;
    case Service::Ifirma:
      req.url = hosts.ifirma + "/iapi/fakturakraj.json";  // updates go to the same address
      req.headers.emplace_back("Authorization", basic_authorization(c.login, c.api_key));
      req.body = invoice.dump();
      break;
    case Service::Fakturownia: {
      const std::string base = account_base(hosts, c.domain);
      // An update differs in both method and path: identifier 42 gives PUT to /invoices/42.json,
      // none gives POST to /invoices.json.
      if (external_id) {
        req.method = "PUT";
        req.url = base + "/invoices/" + percent_encode(*external_id) + ".json";
      } else {
        req.url = base + "/invoices.json";
      }
      nlohmann::ordered_json body;
      // Here the token travels inside the body beside the invoice, not in a header or the query.
      body["api_token"] = c.api_token;
      body["invoice"] = invoice;
      req.body = body.dump();
      break;
    }
  }
  return req;
}

// An identifier the service gave: an integer in 64 bits as its decimal text,
// a string unchanged, anything else none.
std::optional<std::string> identifier_of(const nlohmann::json* v) {
  if (v == nullptr) return std::nullopt;
  if (v->is_string()) return v->get<std::string>();
  // is_number_integer() is also true for unsigned values, so these are excluded here and get their
  // range check below.
  if (v->is_number_integer() && !v->is_number_unsigned()) return std::to_string(v->get<std::int64_t>());
  // 9223372036854775807 still passes; 9223372036854775808 does not fit a signed 64-bit integer and
  // yields no identifier.
  if (v->is_number_unsigned() &&
      v->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    return std::to_string(v->get<std::uint64_t>());
  }
  return std::nullopt;
}

// Answers null for a missing key and for a value that is not an object. The pointer refers into v,
// so v must outlive its use.
const nlohmann::json* member(const nlohmann::json& v, const std::string& key) {
  if (v.is_object()) {
    auto it = v.find(key);
    if (it != v.end()) return &*it;
  }
  return nullptr;
}

// JSON pointer step: "0" selects element 0 of an array or member "0" of an object.
const nlohmann::json* pointer_step(const nlohmann::json* v, const std::string& piece) {
  if (v == nullptr) return nullptr;
  if (v->is_array()) return piece == "0" && !v->empty() ? &(*v)[0] : nullptr;
  return member(*v, piece);
}

// Finds the new invoice's identifier where each service puts it; nullopt when the path is broken
// or the value is unsuitable.
std::optional<std::string> reply_identifier(Service service, const nlohmann::json& reply) {
  switch (service) {
    // Reads /invoices/0/invoice/id: {"invoices": {"0": {"invoice": {"id": 42}}}} gives "42", and
    // so does an array under "invoices". A null from one step passes through the rest.
    case Service::Wfirma:
      return identifier_of(
          pointer_step(pointer_step(pointer_step(pointer_step(&reply, "invoices"), "0"), "invoice"), "id"));
    case Service::Fakturownia: return identifier_of(member(reply, "id"));
    case Service::Ifirma: return identifier_of(member(reply, "Identyfikator"));
  }
  return std::nullopt;
}

}  // namespace

boost::asio::awaitable<nlohmann::json> validate_connection(const std::string& platform, const std::string& credentials,
                                                           boost::asio::thread_pool& pool, const ServiceHosts& hosts) {
  const nlohmann::json creds = parse_credentials(credentials);
  // The credentials text is parsed before the platform is looked at, so malformed JSON throws even
  // for an unknown platform. A missing key throws too; only later trouble becomes a record.
  const HttpClient client = build_client(10);
  auto service = read_credentials(platform, creds);
  if (!service) co_return nlohmann::json{{"error", "Unsupported platform: " + platform}, {"valid", false}};

  const HttpRequest request = check_request(*service, hosts);
  HttpOutcome outcome = co_await client.send(request, pool);
  if (auto* failure = std::get_if<HttpFailure>(&outcome)) {
    co_return nlohmann::json{{"error", failure->message}, {"valid", false}};
  }
  const long status = std::get<HttpResponse>(outcome).status;
  if (status >= 200 && status <= 299) co_return nlohmann::json{{"message", "OK"}, {"valid", true}};
  co_return nlohmann::json{{"error", "HTTP " + std::to_string(status)}, {"valid", false}};
}

boost::asio::awaitable<nlohmann::json> export_invoice(const std::string& platform, const std::string& credentials,
                                                      const nlohmann::json& invoice,
                                                      const std::optional<std::string>& external_id,
                                                      boost::asio::thread_pool& pool, const ServiceHosts& hosts) {
  const nlohmann::json creds = parse_credentials(credentials);
  const HttpClient client = build_client(15);
  auto service = read_credentials(platform, creds);
  if (!service) throw CommandError("Unsupported platform: " + platform);

  // Declared outside the try so that it lives on for the send; only the building of the request is
  // guarded.
  HttpRequest request;
  try {
    request = export_request(*service, hosts, invoice, external_id);
  } catch (const nlohmann::json::exception& e) {
    throw CommandError(e.what());  // the serialiser's own text
  }
  HttpOutcome outcome = co_await client.send(request, pool);
  if (auto* failure = std::get_if<HttpFailure>(&outcome)) throw CommandError(failure->message);
  const HttpResponse& response = std::get<HttpResponse>(outcome);
  // The service's own error text is passed on, decoded by its Content-Type, since it may tell why
  // the invoice was refused.
  if (response.status < 200 || response.status > 299) {
    throw CommandError(service->name + " HTTP " + std::to_string(response.status) + ": " +
                       decode_body_text(response.body, response.header("Content-Type")));
  }
  auto parsed = response_json(response);
  if (auto* error = std::get_if<std::string>(&parsed)) throw CommandError(*error);
  auto id = reply_identifier(service->service, std::get<nlohmann::json>(parsed));
  // An update whose reply names no identifier keeps the caller's: "77" in gives "77" out. A create
  // without one ends as null, still with status "ok".
  if (!id) id = external_id;
  nlohmann::json out;
  out["external_id"] = id ? nlohmann::json(*id) : nlohmann::json(nullptr);
  out["status"] = "ok";
  co_return out;
}

}  // namespace quorvane::accounting
