/*
 * Checks how portal sessions are created, looked up, expired and revoked, through the commands as
 * well as the functions behind them. Most tests register with session_for and query with lookup,
 * both on the manual clock, so 30 minutes pass by advancing it instead of waiting. Counting the
 * stored entries separately lets a test tell a session that was refused from one that was removed.
 */
#include "portal/portal_fixture.h"

#include "commands/portal/portal_sessions.h"

#include <set>

namespace quorvane::testing {
namespace {

using namespace std::chrono_literals;

class PortalSessionsTest : public PortalTest {
 protected:
  // Not a pure read: validating an expired token also erases its entry, so the order of lookup and
  // stored matters in a test.
  std::optional<std::string> lookup(const std::string& token) {
    return run(portal::portal_validate_session(*state.portal_sessions, token, manual.clock()));
  }
  // Takes the map's lock and counts entries without validating them, so the call itself removes
  // nothing.
  size_t stored() {
    return run([&]() -> boost::asio::awaitable<size_t> {
      auto map = co_await state.portal_sessions->lock();
      co_return map->size();
    }());
  }
};

TEST_F(PortalSessionsTest, TokensAre48LowerHexDigitsAndDistinct) {
  // The set drops duplicates, so it reaches 200 entries only if all 200 tokens differ.
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string t = portal::make_session_token();
    ASSERT_EQ(t.size(), 48u);
    EXPECT_EQ(t.find_first_not_of("0123456789abcdef"), std::string::npos) << t;
    seen.insert(t);
  }
  EXPECT_EQ(seen.size(), 200u);
}

TEST_F(PortalSessionsTest, RegisterCommandAnswersAUsableToken) {
  Reply r = call("register_portal_session", {{"customerEmail", ""}});
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_TRUE(r.value.is_string());
  const std::string token = r.value.get<std::string>();
  EXPECT_EQ(token.size(), 48u);
  // The command uses the real monotonic clock; the session is live now.
  auto email = run(portal::portal_validate_session(*state.portal_sessions, token, portal::system_portal_clock()));
  EXPECT_EQ(email, std::optional<std::string>(""));  // kept exactly, even empty
}

// Case and surrounding spaces must survive unchanged. Two registrations of one email give two
// tokens, and revoking the first leaves the second valid, so revocation works by token and not by
// customer.
TEST_F(PortalSessionsTest, EmailIsKeptExactlyAndEachRegistrationIsIndependent) {
  const std::string a = session_for(" Ann@Example.COM ");
  const std::string b = session_for(" Ann@Example.COM ");
  EXPECT_NE(a, b);
  EXPECT_EQ(lookup(a), std::optional<std::string>(" Ann@Example.COM "));
  ASSERT_TRUE(call("revoke_portal_session", {{"token", a}}).ok);
  EXPECT_EQ(lookup(a), std::nullopt);
  EXPECT_EQ(lookup(b), std::optional<std::string>(" Ann@Example.COM "));
}

TEST_F(PortalSessionsTest, ValidUpToAndIncludingExpiryThenRemoved) {
  const std::string t = session_for("ann@example.com");
  manual.advance(1799s);
  EXPECT_TRUE(lookup(t).has_value());
  manual.advance(1s);  // now == expires_at
  EXPECT_TRUE(lookup(t).has_value());
  // The lookup at the exact expiry instant must leave the entry in place; one nanosecond later the
  // lookup removes it.
  EXPECT_EQ(stored(), 1u);
  manual.advance(1ns);
  EXPECT_EQ(lookup(t), std::nullopt);
  EXPECT_EQ(stored(), 0u);
  // Now the token is missing rather than expired, and the answer is the same.
  EXPECT_EQ(lookup(t), std::nullopt);
}

TEST_F(PortalSessionsTest, LookupsNeverExtendASession) {
  const std::string t = session_for("ann@example.com");
  // The lookups fall at 600, 1200 and 1800 seconds. If any of them renewed the session, it would
  // outlast the extra nanosecond below.
  for (int i = 0; i < 3; ++i) {
    manual.advance(600s);
    EXPECT_TRUE(lookup(t).has_value());
  }
  manual.advance(1ns);
  EXPECT_FALSE(lookup(t).has_value());
}

TEST_F(PortalSessionsTest, OnlyTheExactTokenMatches) {
  const std::string t = session_for("ann@example.com");
  std::string upper = t;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Covers changed case, a missing first character, an extra last one, an empty token and a
  // leading space, so neither a prefix nor a trimmed or case-blind match is accepted.
  for (const std::string& other : {upper, t.substr(1), t + "0", std::string(), " " + t}) {
    EXPECT_EQ(lookup(other), std::nullopt) << other;
  }
  // The failed lookups must not have harmed the real session.
  EXPECT_TRUE(lookup(t).has_value());
}

TEST_F(PortalSessionsTest, RevokeAnswersNullForUnknownAndRepeatedTokens) {
  const std::string t = session_for("ann@example.com");
  // The first call removes the session, the second finds it gone and the third names one that
  // never existed. All three answer null, so the caller cannot tell them apart.
  for (const std::string& token : {t, t, std::string("unknown")}) {
    Reply r = call("revoke_portal_session", {{"token", token}});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.value.is_null());
  }
  EXPECT_EQ(stored(), 0u);
}

TEST_F(PortalSessionsTest, BadArgumentsAreRefusedAndChangeNothing) {
  // A key that is absent and a key holding null are different errors: the first is reported as
  // missing, the second as a wrong type.
  const struct {
    const char* command;
    nlohmann::json args;
    const char* error;
  } cases[] = {
      {"register_portal_session", nlohmann::json::object(),
       "command register_portal_session missing required key customerEmail"},
      {"register_portal_session",
       {{"customerEmail", 5}},
       "invalid args `customerEmail` for command `register_portal_session`: invalid type: integer `5`, expected a "
       "string"},
      {"revoke_portal_session", nlohmann::json::object(), "command revoke_portal_session missing required key token"},
      {"revoke_portal_session",
       {{"token", nullptr}},
       "invalid args `token` for command `revoke_portal_session`: invalid type: null, expected a string"},
  };
  // Registered before the bad calls, so a final count of one shows that no refused command added
  // or removed a session.
  const std::string kept = session_for("ann@example.com");
  for (const auto& c : cases) {
    Reply r = call(c.command, c.args);
    EXPECT_FALSE(r.ok) << c.command;
    EXPECT_EQ(r.error, c.error);
  }
  EXPECT_EQ(stored(), 1u);
  EXPECT_TRUE(lookup(kept).has_value());
}

}  // namespace
}  // namespace quorvane::testing
