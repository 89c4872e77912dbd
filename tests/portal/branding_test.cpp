/*
 * Checks the portal's branding record from both ends: what the set command accepts, refuses and
 * stores, and what the HTTP route serves. Commands write to the record in the fixture's shared
 * state, and the tests read it back either directly under its lock or through a running server.
 * Both ways end in the same JSON text, so expected values are compared as exact strings, field
 * order included.
 */
#include "portal/portal_fixture.h"

#include "commands/portal/branding.h"

namespace quorvane::testing {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Starts each error about the value's shape; a call with no "branding" key at all fails earlier,
// with a message of its own.
constexpr const char* kPrefix = "invalid args `branding` for command `set_portal_branding`: ";

class PortalBrandingTest : public PortalTest {
 protected:
  // Answers only the body, found after the blank line that ends the headers. A reply without that
  // line is returned whole, so a failed comparison shows it.
  std::string served(std::uint16_t port) {
    std::string r = round_trip(port, "GET /api/branding HTTP/1.1\r\n\r\n");
    auto body = r.find("\r\n\r\n");
    return body == std::string::npos ? r : r.substr(body + 4);
  }
  // Copies the record while holding its lock and writes the JSON after the lock is gone. The
  // lambda is a temporary, so run has to finish the coroutine within this statement.
  std::string current() {
    auto copy = run([&]() -> boost::asio::awaitable<PortalBrandingData> {
      auto b = co_await state.portal_branding->lock();
      co_return *b;
    }());
    return portal::branding_json(copy);
  }
};

// An object may omit optional fields and carry unknown keys, even a "companyName" of the wrong
// type. An array is read by position and needs all five elements. Colours are not checked: "red"
// and "not" are stored as they are.
TEST_F(PortalBrandingTest, AcceptedFormsAreStoredWhole) {
  const struct {
    json branding;
    const char* stored;
  } cases[] = {
      {{{"company_name", "Farm"}},
       R"({"company_name":"Farm","logo_url":null,"primary_color":null,"accent_color":null,"custom_css":null})"},
      {{{"company_name", "Farm"}, {"logo_url", nullptr}, {"contact_phone", "+48 1"}, {"companyName", 5}},
       R"({"company_name":"Farm","logo_url":null,"primary_color":null,"accent_color":null,"custom_css":null})"},
      {json::array({"Farm", nullptr, "#2563eb", nullptr, ""}),
       R"({"company_name":"Farm","logo_url":null,"primary_color":"#2563eb","accent_color":null,"custom_css":""})"},
      {{{"company_name", ""},
        {"logo_url", "https://x/l.png"},
        {"primary_color", "red"},
        {"accent_color", "not"},
        {"custom_css", "a{}"}},
       R"({"company_name":"","logo_url":"https://x/l.png","primary_color":"red","accent_color":"not","custom_css":"a{}"})"},
  };
  // The record is not reset between cases, so each one also shows that nothing of the previous
  // value survives; the fourth drops the third's "#2563eb".
  for (const auto& c : cases) {
    Reply r = call("set_portal_branding", {{"branding", c.branding}});
    ASSERT_TRUE(r.ok) << r.error << " for " << c.branding.dump();
    EXPECT_TRUE(r.value.is_null());
    EXPECT_EQ(current(), c.stored) << c.branding.dump();
  }
}

TEST_F(PortalBrandingTest, RefusedFormsNameTheCauseAndKeepTheRecord) {
  // Stores a known record first, so that a refused call which wrote anything would show at the
  // end.
  ASSERT_TRUE(call("set_portal_branding", {{"branding", {{"company_name", "Kept"}}}}).ok);
  const std::string before = current();
  const struct {
    json args;
    std::string error;
  } cases[] = {
      {json::object(), "command set_portal_branding missing required key branding"},
      {{{"branding", {{"companyName", "Farm"}}}}, std::string(kPrefix) + "missing field `company_name`"},
      {{{"branding", {{"company_name", nullptr}}}}, std::string(kPrefix) + "invalid type: null, expected a string"},
      {{{"branding", {{"company_name", "F"}, {"primary_color", 5}}}},
       std::string(kPrefix) + "invalid type: integer `5`, expected a string"},
      // Keys are examined in ascending order, so a bad "accent_color" speaks before the missing name.
      {{{"branding", {{"accent_color", true}}}},
       std::string(kPrefix) + "invalid type: boolean `true`, expected a string"},
      {{{"branding", json::array({"Farm"})}},
       std::string(kPrefix) + "invalid length 1, expected struct PortalBrandingData with 5 elements"},
      {{{"branding", json::array({"F", nullptr, nullptr, nullptr, nullptr, nullptr})}},
       std::string(kPrefix) + "invalid length 6, expected fewer elements in array"},
      {{{"branding", json::array({1, nullptr, nullptr, nullptr, nullptr})}},
       std::string(kPrefix) + "invalid type: integer `1`, expected a string"},
      {{{"branding", json::array({"F", nullptr, json::array(), nullptr, nullptr})}},
       std::string(kPrefix) + "invalid type: sequence, expected a string"},
      {{{"branding", "Farm"}},
       std::string(kPrefix) + "invalid type: string \"Farm\", expected struct PortalBrandingData"},
      {{{"branding", nullptr}}, std::string(kPrefix) + "invalid type: null, expected struct PortalBrandingData"},
  };
  for (const auto& c : cases) {
    Reply r = call("set_portal_branding", c.args);
    EXPECT_FALSE(r.ok) << c.args.dump();
    // The full text is compared, so both the cause and its wording are fixed: one array element
    // gives "invalid length 1", six give "invalid length 6".
    EXPECT_EQ(r.error, c.error) << c.args.dump();
  }
  // One check after the loop covers every refusal, since none of them may write.
  EXPECT_EQ(current(), before);
}

TEST_F(PortalBrandingTest, WrittenFormEscapesOnlyWhatJsonNeeds) {
  // Quote, backslash and control characters need escaping; the slash and the two UTF-8 bytes C5 82
  // must pass unchanged. The last field is present but empty, so it is written as "" and not null.
  PortalBrandingData b{"a\"b\\c\nd/e\xC5\x82", std::nullopt, std::string("\x01\b\f\r\t"), std::nullopt, std::string()};
  EXPECT_EQ(portal::branding_json(b),
            "{\"company_name\":\"a\\\"b\\\\c\\nd/e\xC5\x82\",\"logo_url\":null,"
            "\"primary_color\":\"\\u0001\\b\\f\\r\\t\",\"accent_color\":null,\"custom_css\":\"\"}");
  // A default record has an empty name, never null, because only the other four fields are
  // optional.
  EXPECT_EQ(portal::branding_json(PortalBrandingData{}),
            R"({"company_name":"","logo_url":null,"primary_color":null,"accent_color":null,"custom_css":null})");
  // Text that is not UTF-8 cannot be written: the route serves "{}".
  EXPECT_EQ(portal::branding_json(PortalBrandingData{"\xFF"}), "{}");
}

TEST_F(PortalBrandingTest, SetThroughTheCommandAndServedByTheRoute) {
  // The server starts before any branding is set, so the later replies prove that the route
  // follows the record and does not keep what it saw at start.
  const std::uint16_t port = start_with(loopback_options());
  EXPECT_EQ(served(port),
            R"({"company_name":"","logo_url":null,"primary_color":null,"accent_color":null,"custom_css":null})");
  ASSERT_TRUE(call("set_portal_branding",
                   {{"branding", {{"company_name", "Drukarnia \"Łoś\""}, {"logo_url", "https://farm/logo.png"}}}})
                  .ok);
  EXPECT_EQ(served(port),
            "{\"company_name\":\"Drukarnia \\\"Łoś\\\"\",\"logo_url\":\"https://farm/logo.png\","
            "\"primary_color\":null,\"accent_color\":null,\"custom_css\":null}");
  // Nothing is merged: a second call without the logo removes it.
  ASSERT_TRUE(call("set_portal_branding", {{"branding", {{"company_name", "Farm"}, {"accent_color", "#fff"}}}}).ok);
  // The logo is null again and the accent colour is new.
  EXPECT_EQ(served(port),
            R"({"company_name":"Farm","logo_url":null,"primary_color":null,"accent_color":"#fff","custom_css":null})");
}

}  // namespace
}  // namespace quorvane::testing
