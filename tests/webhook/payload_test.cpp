/*
 * Pins down how webhook bodies are read and written, down to the exact wording and position of
 * each error. A table feeds refused bodies to the reader and compares text and kind, and single
 * tests then cover bodies that must be accepted, as an object or as a positional array. The last
 * test goes the other way and checks the JSON form, the text form and the json value against each
 * other. Senders and logs see these texts, so a change in wording or column shows up here.
 */
#include "webhook/webhook_payload.h"

#include <gtest/gtest.h>

namespace quorvane::webhook {
namespace {

// One refused body with its full error text. The kind separates JSON that cannot be parsed from
// JSON whose values do not fit the payload, such as a null source.
struct Refusal {
  std::string body;
  std::string text;
  bool data;  // false: a syntax failure
};

// Names each case by the text it expects (gtest would dump the struct's raw bytes).
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.text; }

// Runs once for each row of the table below.
class PayloadRefusal : public ::testing::TestWithParam<Refusal> {};

// The reader returns either a payload or an error. The ASSERT ends the test when a body was
// accepted, since std::get would otherwise throw on the wrong alternative.
TEST_P(PayloadRefusal, GivesTheReadersTextAndKind) {
  const auto& c = GetParam();
  auto out = read_webhook_payload(c.body);
  ASSERT_TRUE(std::holds_alternative<json_reader::ReadError>(out)) << c.body;
  const auto& err = std::get<json_reader::ReadError>(out);
  EXPECT_EQ(err.text(), c.text) << c.body;
  EXPECT_EQ(err.is_data(), c.data) << c.body;
}

// The prefix is 25 characters long, so a column is 25 plus what was read of the value: the ten
// digits of 2147483648 give 35. A sequence or map is refused by its kind before its bracket is
// consumed and stays at 25, while in `01` the offending second digit is counted, which gives 27.
const std::string q = R"({"source":"s","quantity":)";  // the quantity's value starts at column 25

INSTANTIATE_TEST_SUITE_P(
    Table, PayloadRefusal,
    ::testing::Values(
        Refusal{"", "EOF while parsing a value at line 1 column 0", false},
        Refusal{"  \n ", "EOF while parsing a value at line 2 column 1", false},
        Refusal{"{}", "missing field `source` at line 1 column 2", true},
        Refusal{R"({"Source":"x"})", "missing field `source` at line 1 column 14", true},
        Refusal{R"({"source":null})", "source: invalid type: null, expected a string at line 1 column 14", true},
        Refusal{R"({"source":"a","source":"b"})", "duplicate field `source` at line 1 column 22", true},
        Refusal{R"({"source":"a","source" :"b"})", "duplicate field `source` at line 1 column 23", true},
        Refusal{R"({"model_name":null,"model_name":"x","source":"s"})",
                "duplicate field `model_name` at line 1 column 31", true},
        Refusal{R"({"source":"a","source":"b", x)", "duplicate field `source` at line 1 column 22", true},
        Refusal{q + "2147483648}", "quantity: invalid value: integer `2147483648`, expected i32 at line 1 column 35",
                true},
        Refusal{q + "-2147483649}", "quantity: invalid value: integer `-2147483649`, expected i32 at line 1 column 36",
                true},
        Refusal{q + "2.0}", "quantity: invalid type: floating point `2.0`, expected i32 at line 1 column 28", true},
        Refusal{q + "1e3}", "quantity: invalid type: floating point `1000.0`, expected i32 at line 1 column 28", true},
        Refusal{q + "2.5}", "quantity: invalid type: floating point `2.5`, expected i32 at line 1 column 28", true},
        Refusal{q + "1e20}", "quantity: invalid type: floating point `1e20`, expected i32 at line 1 column 29", true},
        Refusal{q + "1.5e-7}", "quantity: invalid type: floating point `1.5e-7`, expected i32 at line 1 column 31",
                true},
        Refusal{q + "-0}", "quantity: invalid type: floating point `-0.0`, expected i32 at line 1 column 27", true},
        Refusal{q + "18446744073709551616}",
                "quantity: invalid type: floating point `1.8446744073709552e19`, expected i32 at line 1 column 45",
                true},
        Refusal{q + "\"3\"}", "quantity: invalid type: string \"3\", expected i32 at line 1 column 28", true},
        Refusal{q + "true}", "quantity: invalid type: boolean `true`, expected i32 at line 1 column 29", true},
        Refusal{q + "[1]}", "quantity: invalid type: sequence, expected i32 at line 1 column 25", true},
        Refusal{q + "{}}", "quantity: invalid type: map, expected i32 at line 1 column 25", true},
        Refusal{q + "1e400}", "quantity: number out of range at line 1 column 30", false},
        Refusal{q + "-}", "quantity: invalid number at line 1 column 27", false},
        Refusal{q + "01}", "quantity: invalid number at line 1 column 27", false},
        Refusal{R"(["s",null,null,3,null])",
                "invalid length 5, expected struct WebhookPayload with 6 elements at line 1 column 22", true},
        Refusal{R"([])", "invalid length 0, expected struct WebhookPayload with 6 elements at line 1 column 2", true},
        Refusal{R"(["s",null,null,3,null,"n",1])", "trailing characters at line 1 column 27", false},
        Refusal{R"(["s",null,null,3,null,"n",])", "trailing comma at line 1 column 27", false},
        Refusal{R"([null,null,null,3,null,"n"])", "[0]: invalid type: null, expected a string at line 1 column 5",
                true},
        Refusal{R"(["s",null,null,3,5,"n"])", "[4]: invalid type: integer `5`, expected a string at line 1 column 18",
                true},
        Refusal{R"("x")", "invalid type: string \"x\", expected struct WebhookPayload at line 1 column 3", true},
        Refusal{"42", "invalid type: integer `42`, expected struct WebhookPayload at line 1 column 2", true},
        Refusal{"null", "invalid type: null, expected struct WebhookPayload at line 1 column 4", true},
        Refusal{"<html>", "expected value at line 1 column 1", false},
        Refusal{"{", "EOF while parsing an object at line 1 column 1", false},
        Refusal{R"({"source":"s",})", "trailing comma at line 1 column 15", false},
        Refusal{"{\n  \"source\": 5\n}", "source: invalid type: integer `5`, expected a string at line 2 column 13",
                true},
        Refusal{R"({"source":"s" "x":1})", "expected `,` or `}` at line 1 column 15", false},
        Refusal{R"({"source" "s"})", "expected `:` at line 1 column 11", false},
        Refusal{R"({1:2})", "key must be a string at line 1 column 2", false},
        Refusal{R"({"source":"s","x":tru})", "x: expected ident at line 1 column 22", false},
        Refusal{R"({"x":[1,2})", "x: expected `,` or `]` at line 1 column 10", false},
        Refusal{R"({"source":"a\u00"})", "source: invalid escape at line 1 column 18", false},
        Refusal{"{\"source\":\"a\tb\"}",
                "source: control character (\\u0000-\\u001F) found while parsing a string at line 1 column 13", false},
        Refusal{"{\"source\":\"\xff\"}", "source: invalid unicode code point at line 1 column 13", false},
        Refusal{R"({"source":"\udc00"})", "source: lone leading surrogate in hex escape at line 1 column 17", false},
        Refusal{R"({"source":"\ud800x"})", "source: unexpected end of hex escape at line 1 column 18", false},
        Refusal{R"({"source":"abc)", "source: EOF while parsing a string at line 1 column 14", false}));

TEST(PayloadReading, ObjectWithOnlySourceLeavesTheRestAbsent) {
  auto out = read_webhook_payload(R"({"source":""})");
  ASSERT_TRUE(std::holds_alternative<WebhookPayload>(out));
  // The source must be present but may be empty. The optional members left out of the braces are
  // empty, which is what absent keys must give.
  EXPECT_EQ(std::get<WebhookPayload>(out), WebhookPayload{""});
}

TEST(PayloadReading, AcceptsAllFieldsNullsUnknownKeysAndTrailingText) {
  // The value of an unknown key is nested 500 deep and must be skipped without a depth refusal.
  // That key also appears twice, which is allowed, unlike a repeated known key. Text after the
  // closing brace is ignored too.
  auto deep = std::string(500, '[') + std::string(500, ']');
  auto out = read_webhook_payload(R"({"x":1,"x":)" + deep +
                                  R"(,"source":"zapier","model_name":"Benchy","filament_material":null,)" +
                                  R"("quantity":-5,"order_id":"A-1","notes":"n\u00e9\ud83d\ude00"} and more)");
  ASSERT_TRUE(std::holds_alternative<WebhookPayload>(out));
  WebhookPayload want{"zapier", "Benchy", std::nullopt, -5, "A-1", "n\xC3\xA9\xF0\x9F\x98\x80"};
  EXPECT_EQ(std::get<WebhookPayload>(out), want);
}

TEST(PayloadReading, QuantityRangeAndNull) {
  // The two ends of the 32-bit range are accepted; the table above refuses the integers one past
  // them. A null reads the same as an absent quantity. The minimum is written as a subtraction
  // because 2147483648 itself does not fit an int.
  for (auto [text, want] : {std::pair<std::string, std::optional<std::int32_t>>{"null", std::nullopt},
                            {"0", 0},
                            {"2147483647", 2147483647},
                            {"-2147483648", -2147483647 - 1}}) {
    auto out = read_webhook_payload(R"({"source":"s","quantity":)" + text + "}");
    ASSERT_TRUE(std::holds_alternative<WebhookPayload>(out)) << text;
    EXPECT_EQ(std::get<WebhookPayload>(out).quantity, want) << text;
  }
}

// The position alone decides the member: source, model_name, filament_material, quantity,
// order_id, notes. An absent member still needs its null, because the table refuses an array of
// five as an invalid length.
TEST(PayloadReading, PositionalFormInFieldOrder) {
  auto out = read_webhook_payload(R"(["s", "m", null, 3, "o", "n"])");
  ASSERT_TRUE(std::holds_alternative<WebhookPayload>(out));
  EXPECT_EQ(std::get<WebhookPayload>(out), (WebhookPayload{"s", "m", std::nullopt, 3, "o", "n"}));
}

TEST(PayloadWriting, JsonAndTextForms) {
  // Absent members are written out in both forms, as null in the JSON and None in the text. There
  // a present optional is wrapped, as in Some(2), while the source, which is never absent, stands
  // bare.
  WebhookPayload p{"zapier", std::nullopt, std::nullopt, 2, std::nullopt, std::nullopt};
  EXPECT_EQ(
      webhook_payload_json_text(p),
      R"({"source":"zapier","model_name":null,"filament_material":null,"quantity":2,"order_id":null,"notes":null})");
  EXPECT_EQ(webhook_payload_text(p),
            "WebhookPayload { source: \"zapier\", model_name: None, filament_material: None, quantity: Some(2), "
            "order_id: None, notes: None }");

  // Mixes characters that need an escape with some that do not: the quote, backslash, newline and
  // tab are escaped, while the slash and the two UTF-8 bytes C5 82 pass unchanged.
  WebhookPayload q{"a\"b\\c/\xC5\x82", "x\ny", std::nullopt, -7, std::nullopt, std::string("\x01\t")};
  EXPECT_EQ(webhook_payload_json_text(q),
            "{\"source\":\"a\\\"b\\\\c/\xC5\x82\",\"model_name\":\"x\\ny\",\"filament_material\":null,"
            "\"quantity\":-7,\"order_id\":null,\"notes\":\"\\u0001\\t\"}");
  EXPECT_EQ(webhook_payload_text(q),
            "WebhookPayload { source: \"a\\\"b\\\\c/\xC5\x82\", model_name: Some(\"x\\ny\"), filament_material: None, "
            "quantity: Some(-7), order_id: None, notes: Some(\"\\u{1}\\t\") }");
  // The event value carries the same members as the JSON text.
  EXPECT_EQ(webhook_payload_json(q), nlohmann::json::parse(webhook_payload_json_text(q)));
}

}  // namespace
}  // namespace quorvane::webhook
