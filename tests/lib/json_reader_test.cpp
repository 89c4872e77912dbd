/*
 * Pins down how JSON text is read and how doubles are written. One half gives text to
 * parse_document, which returns either a value or a ReadError whose wording and position are
 * compared in full. The other half wraps bytes in an HttpResponse and calls response_json, which
 * also deals with byte order marks and charsets and returns its error as a plain string. Both
 * readers are held to the same error texts and the same limit of 128 nested levels.
 */
#include "lib/json_reader.h"
#include "lib/response_json.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using json_reader::parse_document;
using json_reader::ReadError;
using nlohmann::json;

struct Fault {
  std::string text;
  std::string message;
};

// Names each case by the message it expects (gtest would dump the struct's raw bytes).
void PrintTo(const Fault& f, std::ostream* os) { *os << f.message; }

class DocumentFault : public ::testing::TestWithParam<Fault> {};

// Compares the whole message, so a change of wording or of how columns are counted fails here.
TEST_P(DocumentFault, NamesTheFirstFaultAndItsPosition) {
  auto out = parse_document(GetParam().text);
  ASSERT_TRUE(std::holds_alternative<ReadError>(out)) << GetParam().text;
  EXPECT_EQ(std::get<ReadError>(out).text(), GetParam().message) << GetParam().text;
}

// Columns count from 1 and point at the offending character: in "[1,2] x" the x is the seventh.
// When the text runs out, the column is the number of characters read on that line, so empty text
// gives column 0, and a final line break gives column 0 of the next line.
INSTANTIATE_TEST_SUITE_P(
    Table, DocumentFault,
    ::testing::Values(
        Fault{"", "EOF while parsing a value at line 1 column 0"},
        Fault{"<!DOCTYPE html><html></html>", "expected value at line 1 column 1"},
        Fault{"[1,2] x", "trailing characters at line 1 column 7"},
        Fault{"{} {}", "trailing characters at line 1 column 4"}, Fault{"[1,]", "trailing comma at line 1 column 4"},
        Fault{"{\"a\":1,}", "trailing comma at line 1 column 8"}, Fault{"{\"a\" 1}", "expected `:` at line 1 column 6"},
        Fault{"[1 2]", "expected `,` or `]` at line 1 column 4"},
        Fault{"{\"a\":1 \"b\"}", "expected `,` or `}` at line 1 column 8"},
        Fault{"{a:1}", "key must be a string at line 1 column 2"},
        Fault{"nul", "EOF while parsing a value at line 1 column 3"},
        Fault{"nulx", "expected ident at line 1 column 4"},
        Fault{"\"abc", "EOF while parsing a string at line 1 column 4"},
        Fault{"[1", "EOF while parsing a list at line 1 column 2"},
        Fault{"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        Fault{"[\n1,\n", "EOF while parsing a value at line 3 column 0"},
        Fault{"1e400", "number out of range at line 1 column 5"},
        Fault{"-", "EOF while parsing a value at line 1 column 1"}, Fault{"01", "invalid number at line 1 column 2"},
        Fault{"1.", "EOF while parsing a value at line 1 column 2"}, Fault{"1.x", "invalid number at line 1 column 3"},
        Fault{"\"\\q\"", "invalid escape at line 1 column 3"},
        Fault{"\"\\ud800\"", "unexpected end of hex escape at line 1 column 8"},
        Fault{std::string(129, '[') + std::string(129, ']'), "recursion limit exceeded at line 1 column 129"}));

TEST(ParseDocument, ValuesOfEveryKind) {
  struct Case {
    std::string text;
    json want;
  };
  for (const auto& c : std::vector<Case>{
           {" \n[1, 2]\n", json::array({1, 2})},
           {"\"str\"", "str"},
           {"null", nullptr},
           {"-12", -12},
           {"18446744073709551615", 18446744073709551615ull},
           {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
           {"2.5e3", 2500.0},
           {"{\"b\":1,\"a\":[true,false],\"b\":2}", json::parse("{\"a\":[true,false],\"b\":2}")},
           {"\"\\ud83d\\ude00\\n\\/\"", "\xF0\x9F\x98\x80\n/"},
           {std::string(128, '[') + std::string(128, ']'), json::parse(std::string(128, '[') + std::string(128, ']'))},
       }) {
    auto out = parse_document(c.text);
    // The streamed text is evaluated only if the assertion fails. Otherwise std::get would throw
    // here, since out holds a value and no error.
    ASSERT_TRUE(std::holds_alternative<json>(out)) << c.text << ": " << std::get<ReadError>(out).text();
    EXPECT_EQ(std::get<json>(out), c.want) << c.text;
  }
  // Kept out of the table because -0.0 == 0 is true and a comparison would not notice a lost sign.
  // Integers have no negative zero, so the value must be a float.
  auto minus_zero = std::get<json>(parse_document("-0"));
  EXPECT_TRUE(minus_zero.is_number_float());
  EXPECT_TRUE(std::signbit(minus_zero.get<double>()));
}

TEST(FormatFloat, ShortestRoundTripForms) {
  // A whole number keeps ".0" so that it reads back as a float. The form changes with size: 1e15
  // is written out in digits while 1e16 gets an exponent, and at the small end 0.00001 is written
  // out while 1.5e-7 is not.
  for (auto [v, want] : std::vector<std::pair<double, std::string>>{{2.0, "2.0"},
                                                                    {1000.0, "1000.0"},
                                                                    {2.5, "2.5"},
                                                                    {1e20, "1e20"},
                                                                    {1.5e-7, "1.5e-7"},
                                                                    {0.00001, "0.00001"},
                                                                    {1e15, "1000000000000000.0"},
                                                                    {1e16, "1e16"},
                                                                    {123.456, "123.456"},
                                                                    {-0.0, "-0.0"},
                                                                    {-2.25, "-2.25"},
                                                                    {1.8446744073709552e19, "1.8446744073709552e19"}}) {
    EXPECT_EQ(json_reader::format_float(v), want);
  }
}

HttpResponse reply(std::string body, std::optional<std::string> content_type = std::nullopt, long status = 200) {
  HttpResponse r;
  r.status = status;
  r.body = std::move(body);
  // Without a content type no header is added at all, which lets the tests cover a reply that
  // names no charset.
  if (content_type) r.headers.emplace_back("Content-Type", *content_type);
  return r;
}

TEST(ResponseJson, ReadsTheBodyWhateverTheStatus) {
  // std::get throws if the other alternative is held, so each of these lines also checks whether
  // the body was read or refused.
  EXPECT_EQ(std::get<std::string>(response_json(reply(""))), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(std::get<std::string>(response_json(reply("<html>", "text/html"))), "expected value at line 1 column 1");
  const json error_object = {{"error", "x"}};
  // Status 500 changes nothing: the body is read just as for 200, and judging the status is left
  // to the caller.
  EXPECT_EQ(std::get<json>(response_json(reply(R"({"error":"x"})", "application/json", 500))), error_object);
  EXPECT_EQ(std::get<std::string>(response_json(reply("[1] a"))), "trailing characters at line 1 column 5");
  EXPECT_EQ(std::get<json>(response_json(reply("[1]\n"))), json::array({1}));
  EXPECT_EQ(std::get<json>(response_json(reply("3"))), 3);
}

// A reply from outside nests at most 128 arrays and objects; a deeper one is
// refused where it passes the bound, however deep it goes on, without the
// reader ever going deeper itself.
TEST(ResponseJson, NestingIsBoundedAt128Levels) {
  // Builds nested objects around a 0, for example {"k":{"k":0}} for two levels. Each level opens
  // with 5 characters, so 128 levels take 640 and the brace of level 129 stands at column 641, the
  // position expected below.
  auto objects = [](int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += R"({"k":)";
    return s + "0" + std::string(levels, '}');
  };
  struct Case {
    std::string name;
    std::string body;
    std::string error;  // empty: read as a value
  };
  // The last case has no closing brackets at all. It must still give the error at column 129 and
  // not one about the end of the text, which shows that reading stops at the limit.
  const std::vector<Case> cases = {
      {"arrays at the bound", std::string(128, '[') + std::string(128, ']'), ""},
      {"arrays one past it", std::string(129, '[') + std::string(129, ']'),
       "recursion limit exceeded at line 1 column 129"},
      {"objects at the bound", objects(128), ""},
      {"objects one past it", objects(129), "recursion limit exceeded at line 1 column 641"},
      {"87,500 deep, the burst that crashed", std::string(87'500, '[') + std::string(87'500, ']'),
       "recursion limit exceeded at line 1 column 129"},
      {"deep and never closed", std::string(2'000'000, '['), "recursion limit exceeded at line 1 column 129"},
  };
  for (const auto& c : cases) {
    auto out = response_json(reply(c.body, "application/json"));
    if (c.error.empty()) {
      ASSERT_TRUE(std::holds_alternative<json>(out)) << c.name << ": " << std::get<std::string>(out);
      // json::parse serves as the reference for the two bodies that are exactly at the limit.
      EXPECT_EQ(std::get<json>(out), json::parse(c.body)) << c.name;
    } else {
      ASSERT_TRUE(std::holds_alternative<std::string>(out)) << c.name;
      EXPECT_EQ(std::get<std::string>(out), c.error) << c.name;
    }
  }
}

TEST(ResponseJson, ByteOrderMarksAndCharsets) {
  const json a1 = {{"a", 1}};
  // The three bytes of the UTF-8 mark are dropped before parsing; left in, they would count as an
  // unexpected character at column 1.
  EXPECT_EQ(std::get<json>(response_json(reply("\xEF\xBB\xBF{\"a\":1}"))), a1);
  // The length 8 is given because the text contains zero bytes, at which a plain C string would
  // end. The literal is split after \0 since \01 would be read as one octal escape. The mark FF FE
  // says low byte first.
  EXPECT_EQ(std::get<json>(response_json(reply(std::string("\xFF\xFE[\0"
                                                           "1\0]\0",
                                                           8)))),
            json::array({1}));
  // The same for FE FF, high byte first, so the zero now comes before each character.
  EXPECT_EQ(std::get<json>(response_json(reply(std::string("\xFE\xFF\0[\0"
                                                           "2\0]",
                                                           8)))),
            json::array({2}));
  // Byte E9 is U+00E9 in ISO-8859-1 and becomes the two UTF-8 bytes C3 A9. Read as UTF-8 it would
  // be malformed, so this shows that the charset is applied.
  EXPECT_EQ(std::get<json>(response_json(reply("\"\xE9\"", "application/json; charset=ISO-8859-1"))), "\xC3\xA9");
  // The charset name may be quoted and in lower case. Byte B3 is U+0142 in this set, but U+00B3 in
  // ISO-8859-1, so the two sets cannot be confused unnoticed.
  EXPECT_EQ(std::get<json>(response_json(reply("\"\xB3\"", "application/json; charset=\"iso-8859-2\""))), "\xC5\x82");
  // Malformed UTF-8 becomes U+FFFD instead of failing; unknown charsets read as UTF-8.
  EXPECT_EQ(std::get<json>(response_json(reply("\"a\xFF"
                                               "b\"",
                                               "application/json; charset=no-such-set"))),
            "a\xEF\xBF\xBD"
            "b");
}

}  // namespace
}  // namespace quorvane
