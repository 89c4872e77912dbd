// The outside-service commands over TLS to their real host names: a loopback
// HTTPS peer with certificates made for the run, reached through the client's
// test routing, checked against a CA trusted only here.
#include "commands/accounting/invoicing_services.h"
#include "commands/marketplace/marketplace_commands.h"
#include "commands/marketplace/marketplace_proxy.h"
#include "commands/shipping/carrier_label.h"
#include "lib/command_error.h"
#include "support/fake_app.h"
#include "tls_peer.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quorvane {
namespace {

using nlohmann::json;
using testing::ScriptedPeer;
namespace fs = std::filesystem;

struct Outcome {
  bool success = false;
  std::string text;  // the failure text
};

class Https;

struct ServiceCall {
  std::string name;
  std::string host;
  std::function<Outcome(Https&)> run;
  std::string reply;                  // what the service answers on success
  std::vector<std::string> expected;  // request line first, then header lines
  std::vector<std::string> secrets;   // never in a failure text
};

class Https : public ::testing::Test {
 public:
  testing::FakeApp app;
  SharedState state;
  Runtime rt{4};
  CommandContext ctx{app, state, rt};
  testing::TestPki pki;
  fs::path dir = fs::temp_directory_path() / ("quorvane-https-" + std::to_string(::getpid()));

  void TearDown() override { fs::remove_all(dir); }

  // Runs a command, turning its thrown failure into the outcome's text.
  template <class Body>
  static Outcome caught(Body body) {
    try {
      body();
      return {true, ""};
    } catch (const CommandError& e) { return {false, e.what()}; }
  }

  Outcome export_invoice(const std::string& platform, const std::string& creds, std::optional<std::string> id) {
    return caught([&] {
      testing::run_sync(rt, accounting::export_invoice(platform, creds, json{{"number", "FV/1"}}, id,
                                                       rt.blocking_pool(), accounting::ServiceHosts{}));
    });
  }
  Outcome validate(const std::string& platform, const std::string& creds) {
    json r = testing::run_sync(
        rt, accounting::validate_connection(platform, creds, rt.blocking_pool(), accounting::ServiceHosts{}));
    return {r["valid"] == true, r.value("error", "")};
  }
  Outcome allegro_token(const std::string& auth) {
    return caught([&] {
      CommandArgs a(json{{"url", "https://allegro.pl/auth/oauth/token?grant_type=client_credentials"},
                         {"authHeader", auth},
                         {"body", "a=1"}});
      testing::run_sync(rt, marketplace::allegro_post(ctx, a));
    });
  }
  Outcome proxy(const std::string& auth) {
    marketplace::ProxyOptions fast;
    fast.backoff_unit = std::chrono::milliseconds(10);
    const marketplace::ProxyRequest request{
        "allegro", "GET", "https://api.allegro.pl/sale/offers?limit=1", {{"Authorization", auth}}, std::nullopt};
    json r = testing::run_sync(
        rt, marketplace::proxy_request(*state.marketplace_rate_limit, rt.blocking_pool(), request, fast));
    return {!r.contains("exhausted") && r["status"] != 0, r["body"].is_string() ? r["body"].get<std::string>() : ""};
  }
  Outcome carrier_label(const std::string& auth) {
    return caught([&] {
      const json a = {{"url", "https://api-shipx-pl.easypack24.net/v1/labels"},
                      {"save_dir", (dir / "labels").string()},
                      {"order_id", "ZAM/7"},
                      {"carrier", "inpost"},
                      {"auth_header", auth}};
      json r = testing::run_sync(rt, shipping::create_carrier_label(a, rt.blocking_pool()));
      if (!fs::exists(r["label_path"].get<std::string>())) throw CommandError("label not saved");
    });
  }

  static std::vector<ServiceCall> calls() {
    const std::string pdf = ScriptedPeer::reply(200, "%PDF-1.4 x", "application/pdf");
    const std::string id = ScriptedPeer::reply(200, R"({"id":42})");
    // base64("ifi-user:ifi-SECRET")
    const std::string ifirma_basic = "Basic aWZpLXVzZXI6aWZpLVNFQ1JFVA==";
    return {
        {"wfirma export",
         "api2.wfirma.pl",
         [](Https& t) { return t.export_invoice("wfirma", R"({"api_key":"wf-SECRET-key"})", std::nullopt); },
         id,
         {"POST /invoices/add ", "Host: api2.wfirma.pl", "Authorization: Bearer wf-SECRET-key"},
         {"wf-SECRET-key"}},
        {"ifirma export",
         "www.ifirma.pl",
         [](Https& t) { return t.export_invoice("ifirma", R"({"login":"ifi-user","api_key":"ifi-SECRET"})", "5"); },
         id,
         {"POST /iapi/fakturakraj.json ", "Host: www.ifirma.pl", "Authorization: " + ifirma_basic},
         {"ifi-SECRET", ifirma_basic}},
        {"fakturownia check",
         "acme.fakturownia.pl",
         [](Https& t) { return t.validate("fakturownia", R"({"api_token":"fk-SECRET-token","domain":"acme"})"); },
         id,
         {"GET /account.json?api_token=fk-SECRET-token ", "Host: acme.fakturownia.pl"},
         {"fk-SECRET-token"}},
        {"allegro token",
         "allegro.pl",
         [](Https& t) { return t.allegro_token("Basic YWxsZWdyby1TRUNSRVQ="); },
         ScriptedPeer::reply(200, R"({"access_token":"x"})"),
         {"POST /auth/oauth/token?grant_type=client_credentials ", "Host: allegro.pl",
          "Authorization: Basic YWxsZWdyby1TRUNSRVQ=", "Content-Type: application/x-www-form-urlencoded"},
         {"YWxsZWdyby1TRUNSRVQ="}},
        {"allegro proxy",
         "api.allegro.pl",
         [](Https& t) { return t.proxy("Bearer px-SECRET"); },
         ScriptedPeer::reply(200, "[]"),
         {"GET /sale/offers?limit=1 ", "Host: api.allegro.pl", "Authorization: Bearer px-SECRET"},
         {"px-SECRET"}},
        {"carrier label",
         "api-shipx-pl.easypack24.net",
         [](Https& t) { return t.carrier_label("Bearer cr-SECRET"); },
         pdf,
         {"POST /v1/labels ", "Host: api-shipx-pl.easypack24.net", "Authorization: Bearer cr-SECRET",
          "Accept: application/pdf, application/json"},
         {"cr-SECRET"}},
    };
  }

  static std::vector<std::string> hosts() {
    std::vector<std::string> out;
    for (const auto& c : calls()) out.push_back(c.host);
    return out;
  }
};

TEST_F(Https, EachServiceIsReachedByItsOwnNameOverVerifiedTls) {
  testing::TlsServer server(pki.issue("service", "trusted", hosts()));
  for (const auto& call : calls()) {
    ScriptedPeer peer({call.reply}, server.opener());
    testing::ServiceRoute route(pki.ca_file(), hosts(), peer.port());
    const Outcome outcome = call.run(*this);
    EXPECT_TRUE(outcome.success) << call.name << ": " << outcome.text;
    const auto seen = peer.seen();
    ASSERT_EQ(seen.size(), 1u) << call.name;
    EXPECT_EQ(seen[0].head.rfind(call.expected[0], 0), 0u) << call.name << "\n" << seen[0].head;
    for (size_t i = 1; i < call.expected.size(); ++i) {
      EXPECT_NE((seen[0].head + "\r\n").find("\r\n" + call.expected[i] + "\r\n"), std::string::npos)
          << call.name << " lacks " << call.expected[i] << "\n"
          << seen[0].head;
    }
  }
}

TEST_F(Https, UntrustedOrMisnamedPeersAreRefusedBeforeAnythingIsSent) {
  struct Kind {
    std::string name;
    std::string issuer;
    std::vector<std::string> names;
  };
  const std::vector<Kind> kinds = {
      {"signed by an unknown CA", "rogue", hosts()},
      {"signed by itself", "self", hosts()},
      {"issued for another host", "trusted", {"service.example.net"}},
  };
  for (const auto& kind : kinds) {
    testing::TlsServer server(pki.issue(kind.issuer + "-peer", kind.issuer, kind.names));
    for (const auto& call : calls()) {
      ScriptedPeer peer({call.reply}, server.opener());
      testing::ServiceRoute route(pki.ca_file(), hosts(), peer.port());
      const Outcome outcome = call.run(*this);
      const std::string where = call.name + " / " + kind.name + ": " + outcome.text;
      EXPECT_FALSE(outcome.success) << where;
      EXPECT_NE(outcome.text.find("certificate"), std::string::npos) << where;
      for (const auto& secret : call.secrets) EXPECT_EQ(outcome.text.find(secret), std::string::npos) << where;
      EXPECT_TRUE(peer.seen().empty()) << where;
    }
  }
  EXPECT_FALSE(fs::exists(dir / "labels" / "inpost_ZAM_7.pdf"));
}

TEST_F(Https, UnreachableServicesFailWithoutTheirCredentials) {
  // Port 1 on loopback: nothing listens, every call fails at connect.
  testing::ServiceRoute route(pki.ca_file(), hosts(), 1);
  for (const auto& call : calls()) {
    const Outcome outcome = call.run(*this);
    const std::string where = call.name + ": " + outcome.text;
    EXPECT_FALSE(outcome.success) << where;
    EXPECT_FALSE(outcome.text.empty()) << where;
    for (const auto& secret : call.secrets) EXPECT_EQ(outcome.text.find(secret), std::string::npos) << where;
  }
}

}  // namespace
}  // namespace quorvane
