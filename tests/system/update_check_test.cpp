#include "commands/system/update_commands.h"

#include "support/raw_peer.h"
#include "system_fixture.h"

#include <gtest/gtest.h>

#include <mutex>

namespace quorvane::system {
namespace {

using nlohmann::json;
using quorvane::testing::answer;
using quorvane::testing::RawPeer;
using quorvane::testing::read_request_head;

// Serves one fixed reply and remembers the request head it got.
struct ManifestPeer {
  ManifestPeer(int status, std::string body)
      : peer([this, status, body](int fd, const std::atomic<bool>&) {
          std::string head = read_request_head(fd);
          {
            std::lock_guard lk(m);
            last_head = head;
          }
          answer(fd, status, body);
        }) {}
  std::string base() const { return "http://127.0.0.1:" + std::to_string(peer.port()); }
  std::mutex m;
  std::string last_head;
  RawPeer peer;
};

json check(Runtime& rt, const std::string& base, const std::string& current) {
  return quorvane::testing::run_to_end(rt, check_update_at(base, current, rt.blocking_pool()));
}

TEST(UpdateCheck, ComparesTheManifestVersionAndCopiesItsMembers) {
  Runtime rt(2);
  struct Case {
    std::string manifest;
    std::string current;
    json want;
  };
  const std::vector<Case> cases = {
      {R"({"version":"2.1.0","download_url":"https://x/p.deb","checksum":"ab","changelog":"c"})", "2.1.0",
       json{{"available_version", "2.1.0"},
            {"changelog", "c"},
            {"checksum", "ab"},
            {"current_version", "2.1.0"},
            {"download_url", "https://x/p.deb"},
            {"has_update", false}}},
      {R"({"version":"2.10.0","checksum":"ab"})", "2.9.0",
       json{{"available_version", "2.10.0"},
            {"changelog", nullptr},
            {"checksum", "ab"},
            {"current_version", "2.9.0"},
            {"download_url", nullptr},
            {"has_update", true}}},
      {R"({"version":3,"download_url":7})", "2.1.0",
       json{{"available_version", "2.1.0"},
            {"changelog", nullptr},
            {"checksum", nullptr},
            {"current_version", "2.1.0"},
            {"download_url", nullptr},
            {"has_update", false}}},
      {R"(["2.2.0"])", "2.1.0",
       json{{"available_version", "2.1.0"},
            {"changelog", nullptr},
            {"checksum", nullptr},
            {"current_version", "2.1.0"},
            {"download_url", nullptr},
            {"has_update", false}}},
  };
  for (const auto& c : cases) {
    ManifestPeer peer(200, c.manifest);
    json got = check(rt, peer.base(), c.current);
    EXPECT_EQ(got, c.want) << c.manifest;
    EXPECT_EQ(got.dump(), c.want.dump());  // keys ascending
    std::lock_guard lk(peer.m);
    EXPECT_EQ(peer.last_head.rfind("GET /latest.json HTTP/1.1\r\n", 0), 0u) << peer.last_head;
    EXPECT_NE(peer.last_head.find("Accept: application/json\r\n"), std::string::npos);
  }
}

TEST(UpdateCheck, AnyFailureGivesTheFallback) {
  Runtime rt(2);
  const json fallback = {{"current_version", "2.1.0"}, {"has_update", false}};
  for (auto [status, body] : std::vector<std::pair<int, std::string>>{
           {404, R"({"version":"9.0.0"})"}, {500, R"({"version":"9.0.0"})"}, {200, "<html>nope</html>"}, {200, ""}}) {
    ManifestPeer peer(status, body);
    json got = check(rt, peer.base(), "2.1.0");
    EXPECT_EQ(got.dump(), fallback.dump()) << status << " " << body;
  }
  // Nothing listens on this port any more.
  std::string closed_base;
  {
    RawPeer gone([](int, const std::atomic<bool>&) {});
    closed_base = "http://127.0.0.1:" + std::to_string(gone.port());
  }
  EXPECT_EQ(check(rt, closed_base, "2.1.0"), fallback);
}

TEST(UpdateCheck, CommandUsesTheFixedServiceAndTheRunningVersion) {
  EXPECT_EQ(running_version(), "2.1.0");
  EXPECT_EQ(std::string(kUpdateServiceBase).rfind("https://", 0), 0u);
}

}  // namespace
}  // namespace quorvane::system
