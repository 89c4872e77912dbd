/*
 * Sends one form POST and turns the reply into a status and body record. An HTTP error status is
 * returned like any other; only a request without a reply throws.
 */
#include "commands/marketplace/form_post.h"

#include "lib/command_error.h"
#include "lib/response_json.h"

namespace quorvane::marketplace {

nlohmann::ordered_json marketplace_http_response(const HttpResponse& response) {
  nlohmann::ordered_json out;
  out["status"] = static_cast<std::uint16_t>(response.status);
  out["body"] = decode_body_text(response.body, response.header("Content-Type"));
  return out;
}

boost::asio::awaitable<nlohmann::ordered_json> send_form_post(const HttpRequest& original,
                                                              boost::asio::thread_pool& pool) {
  // Works on a copy: method, cookies and body limit are fixed here whatever the caller set, while
  // address, headers, body and redirect_check carry over.
  HttpRequest request = original;
  request.method = "POST";
  request.cookies = true;
  request.max_body_bytes = kDefaultMaxBodyBytes;
  const HttpClient client(kFormPostTimeout);
  HttpOutcome outcome = co_await client.send(request, pool);
  if (auto* failure = std::get_if<HttpFailure>(&outcome)) throw CommandError(failure->message);
  co_return marketplace_http_response(std::get<HttpResponse>(outcome));
}

}  // namespace quorvane::marketplace
