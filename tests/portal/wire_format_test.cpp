/*
 * Checks the portal's HTTP text functions byte by byte, with literal strings in place of sockets.
 * Responses are compared whole, so a changed header, order or line ending fails a test. Request
 * parsing runs from a table: each row goes through one parameterized test that compares method,
 * path and token. The remaining tests cover the steps around parsing: finding the end of the
 * headers, repairing invalid UTF-8 and reducing a request target to the path used for routing. No
 * state is shared between tests, so they can run in any order.
 */
#include "commands/portal/portal_http.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorvane::portal {
namespace {

TEST(PortalWire, PreflightIsTheFixed187Bytes) {
  const std::string_view p = preflight_response();
  // The lines with their CRLFs add up as 25 + 32 + 50 + 59 + 19, and the closing empty line brings
  // the sum to 187. Editing any header means counting again.
  EXPECT_EQ(p.size(), 187u);
  EXPECT_EQ(p,
            "HTTP/1.1 204 No Content\r\n"
            "Access-Control-Allow-Origin: *\r\n"
            "Access-Control-Allow-Methods: GET, POST, OPTIONS\r\n"
            "Access-Control-Allow-Headers: Content-Type, Authorization\r\n"
            "Content-Length: 0\r\n"
            "\r\n");
}

// The JSON body here is 21 bytes. The second check uses a quoted two-byte character: three
// characters but four bytes, so a count of characters would announce 3 and cut the body short.
TEST(PortalWire, ResponseLayoutCountsBodyBytes) {
  EXPECT_EQ(portal_http_response("404 Not Found", R"({"error":"not_found"})"),
            "HTTP/1.1 404 Not Found\r\n"
            "Content-Type: application/json\r\n"
            "Access-Control-Allow-Origin: *\r\n"
            "Access-Control-Allow-Headers: Content-Type, Authorization\r\n"
            "Content-Length: 21\r\n"
            "\r\n"
            R"({"error":"not_found"})");
  // Length in bytes, not characters.
  EXPECT_NE(portal_http_response("200 OK", "\"\xC5\x82\"").find("Content-Length: 4\r\n"), std::string::npos);
  // An empty body still gets a length line, and nothing follows the empty line that ends the
  // headers.
  EXPECT_TRUE(portal_http_response("200 OK", "").ends_with("Content-Length: 0\r\n\r\n"));
}

struct ParseCase {
  const char* name;
  std::string text;
  std::string method;
  std::string path;
  // Holds nullopt when no bearer token may be found, which differs from a token that is present
  // but empty.
  std::optional<std::string> token;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on failure instead
// of the raw bytes of the struct.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class PortalParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PortalParse, MethodPathAndToken) {
  const auto& c = GetParam();
  const ParsedRequest r = parse_portal_request(c.text);
  EXPECT_EQ(r.method, c.method);
  EXPECT_EQ(r.path, c.path);
  EXPECT_EQ(r.token, c.token);
}

const std::string kTok = "0123456789abcdef0123456789abcdef0123456789abcdef";

// Rows worth tracing: "Bearer ab:cd" yields "ab", since the value ends at the next colon.
// "Authorization: Bearer x" as the first line is split as a request line, giving the method
// "Authorization:" and the path "Bearer". After a lone CR the text still belongs to the request
// line, where the CR is mere white space, so no token is seen. Row names become test names, so
// they must be unique and use letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Requests, PortalParse,
    ::testing::Values(
        ParseCase{"plain", "GET /api/orders HTTP/1.1\r\nHost: x\r\n\r\n", "GET", "/api/orders", std::nullopt},
        ParseCase{"bearer", "GET /a HTTP/1.1\r\nAuthorization: Bearer " + kTok + "\r\n\r\n", "GET", "/a", kTok},
        ParseCase{"name_in_capitals_and_spaces", "GET /a\r\nAUTHORIZATION:    Bearer   " + kTok + "  \r\n\r\n", "GET",
                  "/a", kTok},
        ParseCase{"scheme_lower_case", "GET /a\r\nAuthorization: bearer " + kTok + "\r\n", "GET", "/a", std::nullopt},
        ParseCase{"space_before_colon", "GET /a\r\nAuthorization : Bearer " + kTok + "\r\n", "GET", "/a", std::nullopt},
        ParseCase{"second_line_supplies_it", "GET /a\r\nAuthorization: Basic eA==\r\nauthorization: Bearer t2\r\n",
                  "GET", "/a", "t2"},
        ParseCase{"first_bearer_wins", "GET /a\r\nAuthorization: Bearer t1\r\nAuthorization: Bearer t2\r\n", "GET",
                  "/a", "t1"},
        ParseCase{"body_lines_never_headers", "POST /a\r\n\r\nAuthorization: Bearer inbody", "POST", "/a",
                  std::nullopt},
        ParseCase{"body_after_headers_never_headers",
                  "GET /api/orders HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n\r\nAuthorization: Bearer " +
                      kTok + "\r\n",
                  "GET", "/api/orders", std::nullopt},
        ParseCase{"header_before_body_kept", "POST /a\r\nAuthorization: Bearer hd\r\n\r\nAuthorization: Bearer bd",
                  "POST", "/a", "hd"},
        ParseCase{"cut_at_next_colon", "GET /a\r\nAuthorization: Bearer ab:cd\r\n", "GET", "/a", "ab"},
        ParseCase{"request_line_never_a_header", "Authorization: Bearer x\r\n", "Authorization:", "Bearer",
                  std::nullopt},
        ParseCase{"lf_only_lines", "GET /a\nAuthorization: Bearer lf\n\n", "GET", "/a", "lf"},
        ParseCase{"lone_cr_does_not_end_a_line", "GET /a\rAuthorization: Bearer x\r\n", "GET", "/a", std::nullopt},
        ParseCase{"leading_and_unicode_white_space", "  GET\t\xE3\x80\x80/p?q=1   HTTP/1.1\r\n", "GET", "/p?q=1",
                  std::nullopt},
        ParseCase{"method_only", "GET\r\n", "GET", "", std::nullopt}, ParseCase{"empty", "", "", "", std::nullopt},
        ParseCase{"blank_line", "\r\n", "", "", std::nullopt}, ParseCase{"one_byte", "x", "x", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct Utf8Case {
  std::string in;
  std::string out;
};

TEST(PortalWire, InvalidUtf8BecomesReplacementCharacters) {
  const std::string R = "\xEF\xBF\xBD";
  // The literal "a\xFF" is split before "b" because a hex escape takes every hex digit that
  // follows, and b is one. Replacement counts follow the bytes: a sequence that could still have
  // become valid gives one mark, while bytes that can't begin or continue a valid one give a mark
  // each.
  const Utf8Case cases[] = {
      {"plain \xC5\x82 \xF0\x9F\x99\x82", "plain \xC5\x82 \xF0\x9F\x99\x82"},
      {"a\xFF"
       "b",
       "a" + R + "b"},
      {"\xC0\x80", R + R},                  // overlong lead bytes are never valid
      {"\xED\xA0\x80", R + R + R},          // surrogates
      {"\xE2\x82", R},                      // cut short at the end: one replacement
      {"\xE2\x82x", R + "x"},               // cut short before an ASCII byte
      {"\xF4\x90\x80\x80", R + R + R + R},  // beyond U+10FFFF
      {"\xF0\x9F\x99", R},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_utf8_lossy(c.in), c.out) << c.in;
}

TEST(PortalWire, HeadersEndAtTheFirstEmptyLine) {
  EXPECT_TRUE(headers_complete("GET / HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_TRUE(headers_complete("GET /\n\n"));
  // The two line endings may be mixed: an LF line followed by a CRLF empty line is complete.
  EXPECT_TRUE(headers_complete("GET /\n\r\n"));
  EXPECT_TRUE(headers_complete("\r\n"));
  EXPECT_FALSE(headers_complete("GET / HTTP/1.1\r\nHost: x\r\n"));
  // The last CR is not yet an empty line; its LF has still to arrive, so the caller must go on
  // reading.
  EXPECT_FALSE(headers_complete("GET / HTTP/1.1\r\n\r"));
  EXPECT_FALSE(headers_complete(""));
}

// The cut is at the first question mark, so "/a?b?c" gives "/a". Percent escapes stay encoded, and
// an empty path stays empty.
TEST(PortalWire, RoutingPathDropsTheQueryOnly) {
  EXPECT_EQ(routing_path("/api/branding?x=1"), "/api/branding");
  EXPECT_EQ(routing_path("/a?b?c"), "/a");
  EXPECT_EQ(routing_path("/a%20b"), "/a%20b");
  EXPECT_EQ(routing_path(""), "");
}

}  // namespace
}  // namespace quorvane::portal
