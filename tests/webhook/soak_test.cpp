// The webhook server under the connection patterns that used to bring it down
// (headers never finished, silent clients, idle keep-alive, slow senders) for
// about thirty seconds, with short time-outs so that they fire thousands of
// times while reads and writes are pending. Passing means the process is still
// alive and a valid post is answered afterwards.
#include "webhook/webhook_server.h"

#include "support/fake_app.h"
#include "webhook/hostile_clients.h"
#include "webhook_client.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace quorvane::webhook {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(WebhookSoakTest, HostileConnectionsForThirtySecondsLeaveTheServerAnswering) {
  char tmpl[] = "/tmp/quorvane-webhook-soak-XXXXXX";
  const fs::path dir = ::mkdtemp(tmpl);
  Folders folders;
  folders.app_data = dir;
  auto app = std::make_shared<quorvane::testing::FakeApp>(folders);
  app->listen("webhook-job-received");

  WebhookServerOptions options;
  options.address = "127.0.0.1";
  options.port = 0;
  options.threads = 4;  // more workers than a small machine has cores, so handlers do run in parallel
  options.header_timeout = 150ms;
  options.body_timeout = 300ms;
  options.write_timeout = 300ms;
  WebhookServer server(app, options);
  std::string error;
  ASSERT_EQ(server.bind(error), WebhookServer::BindResult::Bound) << error;
  std::thread runner([&server] { server.run(); });
  std::string token;
  std::ifstream(dir / "webhook-token") >> token;

  const quorvane::testing::HostileFigures f = quorvane::testing::run_hostile_clients(
      server.port(), token, quorvane::testing::HostilePatterns{}, 30s, options.header_timeout);
  std::cout << "attempts " << f.attempts << ", refused " << f.refused << ", cut " << f.cut << ", answered "
            << f.answered << ", other " << f.other << "\n";
  EXPECT_GT(f.cut, 1000u);     // the time-outs did fire, many times
  EXPECT_GT(f.answered, 50u);  // the keep-alive posts were served meanwhile
  EXPECT_EQ(f.other, 0u);

  // Connections of the run may still hold their places for a moment; a valid
  // post is answered as soon as one is free.
  quorvane::testing::RawResponse r;
  for (int i = 0; i < 100 && r.status != 200; ++i) {
    r = quorvane::testing::http_exchange(server.port(), quorvane::testing::valid_webhook_post(token, false));
    if (r.status != 200) std::this_thread::sleep_for(100ms);
  }
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, R"({"message":"Job queued","status":"success"})");

  server.stop();
  runner.join();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quorvane::webhook
