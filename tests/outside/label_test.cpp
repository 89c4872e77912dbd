#include "commands/shipping/carrier_label.h"
#include "commands/shipping/label_utils.h"
#include "lib/command_error.h"
#include "lib/runtime.h"
#include "scripted_peer.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quorvane::shipping {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

TEST(SanitizeFileName, Table) {
  const std::vector<std::pair<std::string, std::string>> cases = {{"ZAM/2024/001", "ZAM_2024_001"},
                                                                  {"\xC5\x81\xC3\xB3"
                                                                   "d\xC5\xBA 7",
                                                                   "__d__7"},  // Łódź 7
                                                                  {"", "file"},
                                                                  {"poczta polska", "poczta_polska"},
                                                                  {"../x", ".._x"},
                                                                  {"a-b.c_d", "a-b.c_d"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(sanitize_file_name(in), out) << in;
}

TEST(JsonLookupPath, Table) {
  const json v = json::parse(R"({"data":{"labels":[{"pdf":"X"}]},"0":"member","list":[1,2]})");
  EXPECT_EQ(*json_lookup_path(v, "data.labels.0.pdf"), "X");
  EXPECT_EQ(*json_lookup_path(v, "data.labels.+0.pdf"), "X");
  EXPECT_EQ(json_lookup_path(v, ""), &v);
  EXPECT_EQ(json_lookup_path(v, ".."), &v);
  EXPECT_EQ(json_lookup_path(v, "0"), nullptr);  // a number never names a member
  EXPECT_EQ(json_lookup_path(v, "list.2"), nullptr);
  EXPECT_EQ(json_lookup_path(v, "list.x"), nullptr);
}

TEST(DecodeBase64Strict, CanonicalOnly) {
  std::vector<unsigned char> out;
  EXPECT_FALSE(decode_base64_strict("aGVsbG8=", out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "hello");
  EXPECT_FALSE(decode_base64_strict("", out));
  EXPECT_TRUE(out.empty());
  for (const char* bad : {"aGVsbG8", "aGVsbG9=", "aGV sbG8=", "a=GV", "aGVs\nbG8="}) {
    EXPECT_TRUE(decode_base64_strict(bad, out).has_value()) << bad;
  }
}

TEST(PlaceholderTracking, CutsBeforeASplitCharacter) {
  EXPECT_EQ(utf8_prefix("abc", 8), "abc");
  EXPECT_EQ(utf8_prefix("1234567890", 8), "12345678");
  EXPECT_EQ(utf8_prefix("\xC4\x85\xC4\x85\xC4\x85\xC4\x85\xC4\x85", 8), "\xC4\x85\xC4\x85\xC4\x85\xC4\x85");
  EXPECT_EQ(utf8_prefix("abcdefg\xC4\x85", 8), "abcdefg");
}

class CarrierLabel : public ::testing::Test {
 protected:
  Runtime rt{2};
  fs::path dir = fs::temp_directory_path() / ("quorvane-label-" + std::to_string(::getpid()));
  void TearDown() override { fs::remove_all(dir); }

  json args(const testing::ScriptedPeer& peer, json extra = json::object()) {
    json a = {{"url", peer.url("/labels")},
              {"save_dir", (dir / "out").string()},
              {"order_id", "ZAM/7"},
              {"carrier", "poczta polska"}};
    a.update(extra);
    return a;
  }
  json fetch(const json& a) { return testing::run_sync(rt, create_carrier_label(a, rt.blocking_pool())); }
  std::string failure(const json& a) {
    try {
      fetch(a);
    } catch (const CommandError& e) { return e.what(); }
    return "(no failure)";
  }
  static std::string read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(CarrierLabel, PdfBodyIsSavedAndRequestCarriesTheHeaders) {
  testing::ScriptedPeer peer({testing::ScriptedPeer::reply(200, "%PDF-1.4 x", "application/pdf")});
  json r = fetch(args(peer, {{"auth_header", "Bearer t"}, {"payload", {{"b", 1}, {"a", 2}}}}));
  EXPECT_EQ(r["label_path"], (dir / "out" / "poczta_polska_ZAM_7.pdf").string());
  EXPECT_EQ(read(r["label_path"]), "%PDF-1.4 x");
  EXPECT_TRUE(r["envelope"].is_null());
  EXPECT_TRUE(r["tracking_number"].is_null());
  EXPECT_EQ(r["carrier"], "poczta polska");
  EXPECT_EQ(r.dump().substr(0, 11), R"({"carrier":)");  // keys ascending
  auto seen = peer.seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].head.find("POST /labels"), std::string::npos);
  EXPECT_NE(seen[0].head.find("Authorization: Bearer t"), std::string::npos);
  EXPECT_NE(seen[0].head.find("Accept: application/pdf, application/json"), std::string::npos);
  EXPECT_EQ(seen[0].body, R"({"a":2,"b":1})");
}

TEST_F(CarrierLabel, JsonRepliesWithBase64Labels) {
  struct Case {
    std::string body;
    json extra;
    std::string tracking;  // "" = null
  };
  const std::vector<Case> cases = {
      {R"({"label":"aGVsbG8=","tracking_number":"TN1"})", json::object(), "TN1"},
      {R"({"label":"data:application/pdf;base64,aGVsbG8=","tracking_number":5})", json::object(), ""},
      {R"({"data":{"labels":[{"pdf":" aGVsbG8= "}]},"t":{"n":"X"}})",
       {{"pdf_field", "data.labels.0.pdf"}, {"tracking_field", "t.n"}},
       "X"},
      {R"("aGVsbG8=")", {{"pdf_field", ""}}, ""},
  };
  for (const auto& c : cases) {
    testing::ScriptedPeer peer({testing::ScriptedPeer::reply(200, c.body, "")});
    json r = fetch(args(peer, c.extra));
    EXPECT_EQ(read(r["label_path"]), "hello") << c.body;
    EXPECT_EQ(r["content_type"], "");
    EXPECT_EQ(r["tracking_number"], c.tracking.empty() ? json(nullptr) : json(c.tracking)) << c.body;
    EXPECT_FALSE(r["envelope"].is_null());
  }
}

TEST_F(CarrierLabel, FailuresAsATable) {
  struct Case {
    std::string reply;
    json args_override;
    std::string starts_with;
  };
  const std::vector<Case> cases = {
      {testing::ScriptedPeer::reply(404, "nope"), json::object(), "Carrier API HTTP 404: nope"},
      {testing::ScriptedPeer::reply(200, "%PDF", "application/PDF"), json::object(), "parse JSON: "},
      {testing::ScriptedPeer::reply(200, R"({"x":1})"), json::object(), "PDF field 'label' missing in response"},
      {testing::ScriptedPeer::reply(200, R"({"label":"@@@="})"), json::object(), "base64 decode: "},
  };
  for (const auto& c : cases) {
    testing::ScriptedPeer peer({c.reply});
    std::string text = failure(args(peer, c.args_override));
    EXPECT_EQ(text.rfind(c.starts_with, 0), 0u) << text;
  }
  EXPECT_FALSE(fs::exists(dir / "out" / "poczta_polska_ZAM_7.pdf"));
}

TEST_F(CarrierLabel, MissingMembersInReadingOrder) {
  testing::ScriptedPeer peer({testing::ScriptedPeer::reply(200, "{}")});
  EXPECT_EQ(failure(json::array()), "missing url");
  EXPECT_EQ(failure(json{{"carrier", "x"}}), "missing url");
  EXPECT_EQ(failure(json{{"url", peer.url()}, {"order_id", 7}}), "missing save_dir");
  EXPECT_EQ(failure(json{{"url", peer.url()}, {"save_dir", "/tmp"}, {"order_id", 7}}), "missing order_id");
  EXPECT_EQ(failure(json{{"url", peer.url()}, {"save_dir", "/tmp"}, {"order_id", "1"}}), "missing carrier");
  EXPECT_TRUE(peer.seen().empty());
}

}  // namespace
}  // namespace quorvane::shipping
