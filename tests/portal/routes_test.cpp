// Every route of a live portal, byte for byte over a loopback socket.
#include "portal/portal_fixture.h"

#include "commands/portal/portal_http.h"
#include "commands/portal/portal_sessions.h"

namespace quorvane::testing {
namespace {

using namespace std::chrono_literals;

// The reply layout, written out independently of the server's own helper.
std::string reply(const std::string& status, const std::string& body) {
  // Content-Length counts the bytes of the body as given, so the body of kNotFound,
  // {"error":"not_found"}, yields 21.
  return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nAccess-Control-Allow-Origin: *\r\n" +
         "Access-Control-Allow-Headers: Content-Type, Authorization\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

// Spelled out in full because reply() cannot build it: a preflight answer has no Content-Type
// line, adds Access-Control-Allow-Methods and carries no body.
const std::string kPreflight =
    "HTTP/1.1 204 No Content\r\nAccess-Control-Allow-Origin: *\r\nAccess-Control-Allow-Methods: GET, POST, "
    "OPTIONS\r\nAccess-Control-Allow-Headers: Content-Type, Authorization\r\nContent-Length: 0\r\n\r\n";
const std::string kInitialBranding =
    R"({"company_name":"","logo_url":null,"primary_color":null,"accent_color":null,"custom_css":null})";
const std::string kNotFound = reply("404 Not Found", R"({"error":"not_found"})");
const std::string kUnauthorized = reply("401 Unauthorized", R"({"error":"unauthorized"})");
const std::string kOrdersOfAnn = reply("200 OK", R"({"customer_email":"ann@example.com","orders":[]})");

// The number is pasted into the JSON without escaping, so a caller passes it in the form the body
// must show.
std::string order_of_ann(const std::string& number) {
  return reply("200 OK",
               R"({"customer_email":"ann@example.com","order_number":")" + number + R"(","status":"in_progress"})");
}

// The search resumes after the inserted text, so a replacement that contains the pattern is not
// expanded again. The pattern must not be empty, because an empty one is found at every position
// and the loop would not end.
std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

struct RouteCase {
  const char* name;
  std::string request;  // {live}, {revoked} and {upper} stand for tokens
  std::string expected;
};

// Runs a server on the manual clock with two sessions for the same email, one of them revoked. The
// tokens therefore differ in standing only by the revocation, and a test that needs an expired
// session moves the clock itself.
class PortalRoutes : public PortalTest {
 protected:
  void SetUp() override {
    port_ = start_with(loopback_options());
    live_ = session_for("ann@example.com");
    revoked_ = session_for("ann@example.com");
    // A fatal failure here keeps the test body from running, so no row is judged against a token
    // that was not revoked.
    ASSERT_TRUE(call("revoke_portal_session", {{"token", revoked_}}).ok);
  }

  std::string send(const std::string& request_template) {
    std::string upper = live_;
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    // Digits stay as they are, so only the letters of the token change.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    std::string r = replace_all(request_template, "{live}", live_);
    r = replace_all(r, "{revoked}", revoked_);
    r = replace_all(r, "{upper}", upper);
    return round_trip(port_, r);
  }

  std::uint16_t port_ = 0;
  std::string live_, revoked_;
};

// The rows fix the order of the checks as well as the bytes. Paths that start with /api/order need
// a live session before method and exact path count: DELETE /api/orders gives 401 without a token
// and 404 with one. /index.html gives 404 either way, and branding ignores a bad token.
TEST_F(PortalRoutes, EachRouteAnswersItsExactBytes) {
  // Ends its own header line only; each row that uses it adds the blank line that closes the
  // header block.
  const std::string auth = "Authorization: Bearer {live}\r\n";
  // Some rows pin down parsing details. The prefix /api/order/ is stripped repeatedly, so
  // /api/order//api/order/7 yields 7. Percent escapes stay undecoded, while the invalid byte FF
  // comes back as the three-byte replacement character EF BF BD, which raises Content-Length by
  // two. A Basic line does not end the search for a Bearer line after it.
  const RouteCase cases[] = {
      {"options", "OPTIONS /anything HTTP/1.1\r\n\r\n", kPreflight},
      {"options_with_token", "OPTIONS /api/orders HTTP/1.1\r\n" + auth + "\r\n", kPreflight},
      {"branding", "GET /api/branding HTTP/1.1\r\nHost: shop\r\n\r\n", reply("200 OK", kInitialBranding)},
      {"branding_query_dropped", "GET /api/branding?x=1 HTTP/1.1\r\n\r\n", reply("200 OK", kInitialBranding)},
      {"branding_with_unknown_token", "GET /api/branding HTTP/1.1\r\nAuthorization: Bearer nope\r\n\r\n",
       reply("200 OK", kInitialBranding)},
      {"method_lower_case", "get /api/branding HTTP/1.1\r\n\r\n", kNotFound},
      {"branding_trailing_slash", "GET /api/branding/ HTTP/1.1\r\n\r\n", kNotFound},
      {"login_post", "POST /api/login HTTP/1.1\r\nContent-Length: 2\r\n\r\n{}",
       reply("501 Not Implemented", R"({"error":"login must be initiated from the desktop app"})")},
      {"login_get", "GET /api/login HTTP/1.1\r\n\r\n", kNotFound},
      {"orders_without_token", "GET /api/orders HTTP/1.1\r\n\r\n", kUnauthorized},
      {"orders_live", "GET /api/orders HTTP/1.1\r\n" + auth + "\r\n", kOrdersOfAnn},
      {"orders_header_spelling", "GET /api/orders HTTP/1.1\r\nAUTHORIZATION:   Bearer   {live}  \r\n\r\n",
       kOrdersOfAnn},
      {"orders_scheme_lower_case", "GET /api/orders HTTP/1.1\r\nAuthorization: bearer {live}\r\n\r\n", kUnauthorized},
      {"orders_space_before_colon", "GET /api/orders HTTP/1.1\r\nAuthorization : Bearer {live}\r\n\r\n", kUnauthorized},
      {"orders_revoked", "GET /api/orders HTTP/1.1\r\nAuthorization: Bearer {revoked}\r\n\r\n", kUnauthorized},
      {"orders_token_upper_case", "GET /api/orders HTTP/1.1\r\nAuthorization: Bearer {upper}\r\n\r\n", kUnauthorized},
      {"orders_second_auth_line", "GET /api/orders HTTP/1.1\r\nAuthorization: Basic eDp5\r\n" + auth + "\r\n",
       kOrdersOfAnn},
      {"orders_query_dropped", "GET /api/orders?page=2 HTTP/1.1\r\n" + auth + "\r\n", kOrdersOfAnn},
      {"orders_delete_without_token", "DELETE /api/orders HTTP/1.1\r\n\r\n", kUnauthorized},
      {"orders_delete_live", "DELETE /api/orders HTTP/1.1\r\n" + auth + "\r\n", kNotFound},
      {"orders_slash_live", "GET /api/orders/ HTTP/1.1\r\n" + auth + "\r\n", kNotFound},
      {"orders_slash_without_token", "GET /api/orders/ HTTP/1.1\r\n\r\n", kUnauthorized},
      {"ordersx_live", "GET /api/ordersX HTTP/1.1\r\n" + auth + "\r\n", kNotFound},
      {"ordersx_without_token", "GET /api/ordersX HTTP/1.1\r\n\r\n", kUnauthorized},
      {"order_live", "GET /api/order/17 HTTP/1.1\r\n" + auth + "\r\n", order_of_ann("17")},
      {"order_empty_number", "GET /api/order/ HTTP/1.1\r\n" + auth + "\r\n", order_of_ann("")},
      {"order_prefix_repeated", "GET /api/order//api/order/7 HTTP/1.1\r\n" + auth + "\r\n", order_of_ann("7")},
      {"order_not_decoded", "GET /api/order/a%20b HTTP/1.1\r\n" + auth + "\r\n", order_of_ann("a%20b")},
      {"order_invalid_utf8", "GET /api/order/\xFF HTTP/1.1\r\n" + auth + "\r\n", order_of_ann("\xEF\xBF\xBD")},
      {"order_without_token", "GET /api/order/17 HTTP/1.1\r\n\r\n", kUnauthorized},
      {"order_post_live", "POST /api/order/17 HTTP/1.1\r\n" + auth + "\r\n", kNotFound},
      {"unknown_path", "GET /index.html HTTP/1.1\r\n\r\n", kNotFound},
      {"unknown_path_live", "GET /index.html HTTP/1.1\r\n" + auth + "\r\n", kNotFound},
      {"blank_line", "\r\n", kNotFound},
  };
  // Each row opens a connection of its own, and EXPECT lets the remaining rows run after a
  // mismatch, with the name telling which one failed.
  for (const auto& c : cases) EXPECT_EQ(send(c.request), c.expected) << c.name;
}

// A lone byte has no line end, so the half close is what tells the server that nothing more will
// come. Only the sending side is shut, which leaves the client able to read the answer.
TEST_F(PortalRoutes, ByteThenEndOfStreamIsAnswered) {
  Client c(port_);
  c.send("x");
  c.finish();
  EXPECT_EQ(c.read_all(3000ms), kNotFound);
}

TEST_F(PortalRoutes, EmailIsEscapedInOrderBodies) {
  // The email holds a real quote, backslash and newline. The expected body is a raw string, so
  // there each of the three appears as a two-character JSON escape, and the length counts the
  // escaped form.
  const std::string token = session_for("q\"\\\n@x");
  EXPECT_EQ(send("GET /api/orders HTTP/1.1\r\nAuthorization: Bearer " + token + "\r\n\r\n"),
            reply("200 OK", R"({"customer_email":"q\"\\\n@x","orders":[]})"));
}

TEST_F(PortalRoutes, SessionLivesThrough1800SecondsThenIsRemoved) {
  const std::string request = "GET /api/orders HTTP/1.1\r\nAuthorization: Bearer {live}\r\n\r\n";
  manual.advance(1800s);  // exactly at the expiry instant: still valid
  EXPECT_EQ(send(request), kOrdersOfAnn);
  // The smallest step this clock can take, which places the end of validity exactly after 1800
  // seconds. The request just answered did not extend the session.
  manual.advance(1ns);
  EXPECT_EQ(send(request), kUnauthorized);
  // Looks into the map directly, since a second request would get 401 whether the entry was
  // expired or gone. The lambda captures by reference, which holds because run blocks until the
  // coroutine ends and the temporary lambda lives until then.
  bool present = run([&]() -> boost::asio::awaitable<bool> {
    auto map = co_await state.portal_sessions->lock();
    co_return map->count(live_) > 0;
  }());
  EXPECT_FALSE(present);
  // Rows that need no session are unaffected.
  EXPECT_EQ(send("GET /api/branding HTTP/1.1\r\n\r\n"), reply("200 OK", kInitialBranding));
}

}  // namespace
}  // namespace quorvane::testing
