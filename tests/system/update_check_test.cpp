/*
 * Runs the update check against loopback peers and compares its JSON answer. A JSON reply with
 * status 200 gives six members, with null for details that are absent or not strings. An error
 * status, unreadable or oversized body, or failed connection gives a fallback of two members, with
 * has_update false. The request head is kept as well, so the path and the Accept header can be
 * checked.
 */
#include "commands/system/update_commands.h"

#include "support/raw_peer.h"
#include "system_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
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
            // This runs on the peer's thread while the test reads last_head on its own, hence the
            // lock. The head is stored before the answer is sent, so a client that has its answer
            // can rely on finding it.
            std::lock_guard lk(m);
            last_head = head;
          }
          answer(fd, status, body);
        }) {}
  std::string base() const { return "http://127.0.0.1:" + std::to_string(peer.port()); }
  std::mutex m;
  std::string last_head;
  // Declared last, so it starts after the mutex and the string exist, and its destructor joins the
  // threads before those two are destroyed.
  RawPeer peer;
};

json check(Runtime& rt, const std::string& base, const std::string& current) {
  // Blocks until the coroutine ends; an exception from it is rethrown here and fails the calling
  // test.
  return quorvane::testing::run_to_end(rt, check_update_at(base, current, rt.blocking_pool()));
}

TEST(UpdateCheck, ComparesTheManifestVersionAndCopiesItsMembers) {
  Runtime rt(2);
  struct Case {
    std::string manifest;
    std::string current;
    json want;
  };
  // The last two manifests are valid JSON with the wrong types. In the third, version 3 and
  // download_url 7 are not strings, so the current version stands in and the URL is null. In the
  // fourth, the array has no members to read, so 2.2.0 is not taken as a version.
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
  // The 404 and 500 replies carry a well-formed manifest with version 9.0.0, so ignoring the
  // status would report an update. The two 200 replies fail on the body instead, one being HTML
  // and the other empty.
  for (auto [status, body] : std::vector<std::pair<int, std::string>>{
           {404, R"({"version":"9.0.0"})"}, {500, R"({"version":"9.0.0"})"}, {200, "<html>nope</html>"}, {200, ""}}) {
    ManifestPeer peer(status, body);
    json got = check(rt, peer.base(), "2.1.0");
    EXPECT_EQ(got.dump(), fallback.dump()) << status << " " << body;
  }
  // Nothing listens on this port any more.
  std::string closed_base;
  {
    // This peer is made only to obtain a free port number; its destructor closes the listener at
    // the end of the block.
    RawPeer gone([](int, const std::atomic<bool>&) {});
    closed_base = "http://127.0.0.1:" + std::to_string(gone.port());
  }
  EXPECT_EQ(check(rt, closed_base, "2.1.0"), fallback);
}

TEST(UpdateCheck, CommandUsesTheFixedServiceAndTheRunningVersion) {
  // The version is written out here, so this line has to change together with the running version.
  EXPECT_EQ(running_version(), "2.1.0");
  EXPECT_EQ(std::string(kUpdateServiceBase).rfind("https://", 0), 0u);
}

// A manifest is a few hundred KB at most: a 100 MB changelog is no manifest,
// however it is sent, and is not read to its end.
TEST(UpdateCheck, AManifestPastItsBoundIsNoUpdate) {
  Runtime rt(2);
  constexpr std::size_t kChangelog = 100u << 20;
  // Head, changelog and tail join into valid JSON offering 99.0.0. A client that read it all would
  // report an update, so the fallback shows that the size made the difference.
  const std::string head = R"({"version":"99.0.0","checksum":"ab","changelog":")";
  const std::string tail = "\"}";
  std::atomic<std::size_t> sent{0};
  auto serve = [&](bool announced) {
    // The handler outlives the call to serve, so announced is copied. The rest is held by
    // reference to locals declared before the peers, which therefore last until the peers have
    // joined their threads.
    return [&, announced](int fd, const std::atomic<bool>& stop) {
      read_request_head(fd);
      std::string start = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
      // With a length the client can refuse before reading the body. Without one the body ends at
      // close, so the client has to count what it receives.
      start += announced ? "Content-Length: " + std::to_string(head.size() + kChangelog + tail.size()) + "\r\n\r\n"
                         : std::string("Connection: close\r\n\r\n");
      quorvane::testing::send_all(fd, start + head);
      const std::string piece(1 << 16, 'c');
      for (std::size_t n = 0; n < kChangelog && !stop; n += piece.size()) {
        // Once the client has hung up, send fails and the handler ends; MSG_NOSIGNAL makes that an
        // error return and not a SIGPIPE that would kill the test program.
        if (::send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) <= 0) return;
        sent += piece.size();
      }
      quorvane::testing::send_all(fd, tail);
    };
  };
  RawPeer with_length(serve(true));
  RawPeer without_length(serve(false));
  for (const RawPeer* peer : {&with_length, &without_length}) {
    const std::string base = "http://127.0.0.1:" + std::to_string(peer->port());
    EXPECT_EQ(check(rt, base, "2.1.0"), (json{{"current_version", "2.1.0"}, {"has_update", false}})) << base;
  }
  // The counter adds up both peers and includes bytes still waiting in socket buffers, yet the sum
  // must stay below one changelog of 104857600 bytes.
  EXPECT_LT(sent.load(), kChangelog);
}

}  // namespace
}  // namespace quorvane::system
