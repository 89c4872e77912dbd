#include "commands/accounting/invoicing_services.h"
#include "lib/command_error.h"
#include "lib/runtime.h"
#include "scripted_peer.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

namespace quorvane::accounting {
namespace {

using nlohmann::json;
using testing::ScriptedPeer;

class Invoicing : public ::testing::Test {
 protected:
  Runtime rt{2};
  ServiceHosts hosts_for(const ScriptedPeer& peer) {
    const std::string base = "http://127.0.0.1:" + std::to_string(peer.port());
    return ServiceHosts{base, base, "http://{domain}.localhost:" + std::to_string(peer.port())};
  }
  json do_export(const ScriptedPeer& peer, const std::string& platform, const std::string& creds, const json& invoice,
                 std::optional<std::string> id = std::nullopt) {
    return testing::run_sync(rt, export_invoice(platform, creds, invoice, id, rt.blocking_pool(), hosts_for(peer)));
  }
  std::string export_failure(const ScriptedPeer& peer, const std::string& platform, const std::string& creds,
                             std::optional<std::string> id = std::nullopt) {
    try {
      do_export(peer, platform, creds, json::object(), id);
    } catch (const CommandError& e) { return e.what(); }
    return "(no failure)";
  }
  json check(const ScriptedPeer& peer, const std::string& platform, const std::string& creds) {
    return testing::run_sync(rt, validate_connection(platform, creds, rt.blocking_pool(), hosts_for(peer)));
  }
};

TEST_F(Invoicing, RequestsPerServiceAndPresence) {
  ScriptedPeer peer({ScriptedPeer::reply(200, R"({"id":42})")});
  const json invoice = json::parse(R"({"number":"FV/1","buyerName":"A"})");
  // fakturownia: PUT with an id, the token before the invoice, compact and sorted.
  EXPECT_EQ(do_export(peer, "fakturownia", R"({"api_token":"T k","domain":"acme"})", invoice, "7/8"),
            json::parse(R"({"external_id":"42","status":"ok"})"));
  // without an id: POST /invoices.json
  do_export(peer, "fakturownia", R"({"api_token":"T","domain":"acme"})", invoice);
  do_export(peer, "wfirma", R"({"api_key":"K"})", invoice, "9");
  do_export(peer, "wfirma", R"({"api_key":"K"})", invoice);
  do_export(peer, "ifirma", R"({"login":"u","api_key":"p"})", invoice, "5");
  auto seen = peer.seen();
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].head.rfind("PUT /invoices/7%2F8.json", 0), 0u) << seen[0].head;
  EXPECT_NE(seen[0].head.find("Host: acme.localhost"), std::string::npos);
  EXPECT_EQ(seen[0].body, R"({"api_token":"T k","invoice":{"buyerName":"A","number":"FV/1"}})");
  EXPECT_EQ(seen[1].head.rfind("POST /invoices.json", 0), 0u);
  EXPECT_EQ(seen[2].head.rfind("POST /invoices/edit/9", 0), 0u);
  EXPECT_NE(seen[2].head.find("Authorization: Bearer K"), std::string::npos);
  EXPECT_EQ(seen[2].body, R"({"buyerName":"A","number":"FV/1"})");
  EXPECT_EQ(seen[3].head.rfind("POST /invoices/add", 0), 0u);
  EXPECT_EQ(seen[4].head.rfind("POST /iapi/fakturakraj.json", 0), 0u);
  EXPECT_NE(seen[4].head.find("Authorization: Basic dTpw"), std::string::npos);  // base64("u:p")
}

TEST_F(Invoicing, ReplyIdentifiers) {
  struct Case {
    std::string platform, creds, body;
    std::optional<std::string> passed;
    json expected;
  };
  const std::string wf = R"({"api_key":"K"})", fk = R"({"api_token":"T","domain":"acme"})",
                    ifi = R"({"login":"u","api_key":"p"})";
  const std::vector<Case> cases = {
      {"fakturownia", fk, R"({"id":-7})", std::nullopt, "-7"},
      {"fakturownia", fk, R"({"id":"abc"})", std::nullopt, "abc"},
      {"fakturownia", fk, R"({"id":3.5})", "P", "P"},
      {"fakturownia", fk, R"({"id":3.5})", std::nullopt, nullptr},
      {"wfirma", wf, R"({"invoices":{"0":{"invoice":{"id":9}}}})", std::nullopt, "9"},
      {"wfirma", wf, R"({"invoices":[{"invoice":{"id":9}}]})", std::nullopt, "9"},
      {"ifirma", ifi, R"({"other":1})", "55", "55"},
      {"ifirma", ifi, R"({"Identyfikator":12})", std::nullopt, "12"},
  };
  for (const auto& c : cases) {
    ScriptedPeer peer({ScriptedPeer::reply(201, c.body)});
    json r = do_export(peer, c.platform, c.creds, json::object(), c.passed);
    EXPECT_EQ(r["external_id"], c.expected) << c.body;
  }
}

TEST_F(Invoicing, FailureTexts) {
  ScriptedPeer peer({ScriptedPeer::reply(422, "bad invoice")});
  EXPECT_EQ(export_failure(peer, "wfirma", R"({"api_key":"K"})"), "wfirma HTTP 422: bad invoice");
  EXPECT_EQ(export_failure(peer, "ifirma", "{}"), "missing login");
  EXPECT_EQ(export_failure(peer, "ifirma", R"({"login":"u"})"), "missing api_key");
  EXPECT_EQ(export_failure(peer, "ifirma", R"({"login":5,"api_key":"p"})"), "missing login");
  EXPECT_EQ(export_failure(peer, "wfirma", "[]"), "missing api_key");
  EXPECT_EQ(export_failure(peer, "WFirma", "{}"), "Unsupported platform: WFirma");
  EXPECT_EQ(export_failure(peer, "wfirma", "{").rfind("Invalid credentials JSON: ", 0), 0u);
  // A domain that is not one host label never reaches the network with the token.
  EXPECT_EQ(
      export_failure(peer, "fakturownia", R"({"api_token":"T","domain":"evil.com/x"})").rfind("invalid domain", 0), 0u);
  EXPECT_EQ(peer.seen().size(), 1u);

  ScriptedPeer empty({ScriptedPeer::reply(200, "")});
  std::string text = export_failure(empty, "wfirma", R"({"api_key":"K"})");
  EXPECT_NE(text.find("line 1 column 0"), std::string::npos) << text;
}

TEST_F(Invoicing, ConnectionCheck) {
  ScriptedPeer ok({ScriptedPeer::reply(200, R"({"error":"ignored"})")});
  EXPECT_EQ(check(ok, "wfirma", R"({"api_key":"K"})"), json::parse(R"({"message":"OK","valid":true})"));
  check(ok, "fakturownia", R"({"api_token":"a b&c","domain":"acme"})");
  EXPECT_EQ(ok.seen().back().head.rfind("GET /account.json?api_token=a%20b%26c", 0), 0u) << ok.seen().back().head;
  ScriptedPeer missing({ScriptedPeer::reply(404, "x")});
  EXPECT_EQ(check(missing, "ifirma", R"({"login":"u","api_key":"p"})"),
            json::parse(R"({"error":"HTTP 404","valid":false})"));
  EXPECT_EQ(check(missing, "Wfirma", "{}"), json::parse(R"({"error":"Unsupported platform: Wfirma","valid":false})"));
  // A refused connection is a result, not a failure.
  ServiceHosts closed{"http://127.0.0.1:1", "http://127.0.0.1:1", "http://127.0.0.1:1"};
  json r = testing::run_sync(rt, validate_connection("wfirma", R"({"api_key":"K"})", rt.blocking_pool(), closed));
  EXPECT_EQ(r["valid"], false);
}

}  // namespace
}  // namespace quorvane::accounting
