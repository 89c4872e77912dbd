/*
 * Builds the webhook's HTTP answers in two stages. A builder picks the status and fills in headers
 * and body, starting from one shared helper that puts the cross-origin headers on; finish_response
 * then adds the headers that depend on the finished body and on the connection. It has to run
 * after the last change to the body, because the length is measured there and not updated later.
 */
#include "webhook/webhook_responses.h"

#include <ctime>

namespace quorvane::webhook {
namespace {

namespace http = boost::beast::http;

Response with_cors(unsigned status, unsigned version, bool preflight) {
  Response res{static_cast<http::status>(status), version};
  res.set("access-control-allow-origin", "*");
  res.set("vary", "origin, access-control-request-method, access-control-request-headers");
  // A preflight says what may be sent; other answers say which of their headers a script may read.
  if (preflight) {
    res.set("access-control-allow-methods", "*");
    res.set("access-control-allow-headers", "*");
  } else {
    res.set("access-control-expose-headers", "*");
  }
  return res;
}

// RFC 9110 date, written by hand: strftime would follow the process locale.
std::string http_date() {
  static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  // With a four-digit year the text is 29 characters plus its terminator.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[tm.tm_wday], tm.tm_mday, months[tm.tm_mon],
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace

Response preflight_response(unsigned version) { return with_cors(200, version, true); }

Response empty_response(unsigned status, unsigned version) {
  Response res = with_cors(status, version, false);
  // HTTP requires a 405 to name the allowed methods.
  if (status == 405) res.set("allow", "POST");
  return res;
}

Response text_response(unsigned status, unsigned version, std::string text) {
  Response res = with_cors(status, version, false);
  res.set("content-type", "text/plain; charset=utf-8");
  res.body() = std::move(text);
  return res;
}

Response json_response(unsigned status, unsigned version, std::string body) {
  Response res = with_cors(status, version, false);
  res.set("content-type", "application/json");
  res.body() = std::move(body);
  return res;
}

void finish_response(Response& res, bool keep_alive) {
  res.set("content-length", std::to_string(res.body().size()));
  res.set("date", http_date());
  // HTTP/1.1 connections persist by default, so keep-alive is spelled out only for version 10,
  // which is HTTP/1.0.
  if (!keep_alive) {
    res.set("connection", "close");
  } else if (res.version() == 10) {
    res.set("connection", "keep-alive");
  }
}

}  // namespace quorvane::webhook
