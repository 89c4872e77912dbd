// Jobs posted to the webhook while several pages are signed in: each job goes
// to one page, with an id of its own, and what no page could record is refused
// to the sender.
#include "host/app/host_app.h"
#include "host/bridge/recording_page.h"
#include "webhook/webhook_client.h"
#include "webhook/webhook_server.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <thread>

namespace quorvane {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kEvent = "webhook-job-received";

// A page whose transport has gone: it takes nothing.
class GonePage : public host::PageSink {
 public:
  bool deliver(std::string) override { return false; }
};

// Runs a real webhook server on loopback over the same page table that the tests open their pages
// in, so a job travels from an HTTP request to a recorded page message.
class WebhookPages : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/quorvane-webhook-pages-XXXXXX";
    dir_ = fs::path(::mkdtemp(tmpl));
    Folders f;
    f.app_data = dir_;
    app_ = std::make_shared<host::HostApp>(f, pages_);
    webhook::WebhookServerOptions o;
    o.address = "127.0.0.1";
    // Port 0 lets the system pick a free port; post() asks the server which one it got.
    o.port = 0;
    o.threads = 2;
    server_ = std::make_unique<webhook::WebhookServer>(app_, o);
    std::string error;
    ASSERT_EQ(server_->bind(error), webhook::WebhookServer::BindResult::Bound) << error;
    // Bound before the thread starts, so the port is known when a test first posts.
    runner_ = std::thread([this] { server_->run(); });
    // The server side leaves the token in the app data folder; post() sends it as the bearer
    // token.
    std::ifstream(dir_ / "webhook-token") >> token_;
  }
  void TearDown() override {
    // The order matters: stop makes run() return, join waits for that, and only then may the
    // server the thread uses be destroyed.
    server_->stop();
    runner_.join();
    server_.reset();
    fs::remove_all(dir_);
  }

  int post(const std::string& body, std::string* answer = nullptr) {
    std::string r = "POST /api/webhook/zapier HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token_ +
                    "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                    "\r\n\r\n" + body;
    auto reply = testing::http_exchange(server_->port(), r);
    if (answer) *answer = reply.body;
    return reply.status;
  }

  // Signed in here means open and listening for the webhook event.
  host::PageId signed_in(std::shared_ptr<host::PageSink> sink) {
    auto page = pages_.open(std::move(sink));
    pages_.listen(page, kEvent);
    return page;
  }

  fs::path dir_;
  host::PageTable pages_;
  std::shared_ptr<host::HostApp> app_;
  std::unique_ptr<webhook::WebhookServer> server_;
  std::thread runner_;
  std::string token_;
};

TEST_F(WebhookPages, EachJobReachesOnePageWithADeliveryIdOfItsOwn) {
  auto a = std::make_shared<testing::RecordingPage>();
  auto b = std::make_shared<testing::RecordingPage>();
  signed_in(std::make_shared<GonePage>());  // a page whose socket dropped is passed over
  signed_in(a);
  signed_in(b);
  ::testing::internal::CaptureStdout();
  constexpr int kJobs = 6;
  for (int i = 0; i < kJobs; ++i) ASSERT_EQ(post(R"({"source":"zapier","quantity":2})"), 200) << i;
  ::testing::internal::GetCapturedStdout();

  // Read without waiting: a 200 has to mean that a page already has the job.
  auto received = a->messages();
  auto more = b->messages();
  received.insert(received.end(), more.begin(), more.end());
  // The two lists together hold six messages, so no job was lost to the gone page or delivered to
  // both others.
  ASSERT_EQ(received.size(), static_cast<std::size_t>(kJobs));
  std::set<std::string> ids;
  for (const auto& m : received) {
    EXPECT_EQ(m["event"], kEvent);
    const std::string id = m["payload"].value("delivery_id", "");
    EXPECT_EQ(id.size(), 36u) << m;
    // The id has the text form of a version 4 UUID: 8 + 1 + 4 + 1 characters come before the
    // version digit, which puts it at index 14.
    EXPECT_EQ(id[14], '4') << id;
    ids.insert(id);
    json job = m["payload"];
    // With the unique id removed, the jobs are identical; fields the sender left out arrive as
    // null.
    job.erase("delivery_id");
    EXPECT_EQ(job, json::parse(R"({"source":"zapier","model_name":null,"filament_material":null,"quantity":2,
                                   "order_id":null,"notes":null})"));
  }
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kJobs));
}

TEST_F(WebhookPages, WhatCannotBeRecordedIsRefusedToTheSender) {
  auto a = std::make_shared<testing::RecordingPage>();
  signed_in(a);
  struct Case {
    const char* body;
    int status;
    const char* text;
  };
  const Case cases[] = {
      {R"({"source":"zapier","quantity":-1})", 422, "The job cannot be recorded: quantity must not be negative: -1"},
      {R"({"source":"zapier","quantity":-2147483648})", 422,
       "The job cannot be recorded: quantity must not be negative: -2147483648"},
  };
  for (const auto& c : cases) {
    std::string answer;
    EXPECT_EQ(post(c.body, &answer), c.status) << c.body;
    EXPECT_EQ(answer, c.text) << c.body;
  }
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(post(R"({"source":"zapier","quantity":0})"), 200);  // none and 0 mean one piece
  ::testing::internal::GetCapturedStdout();
  // One message in total: had either refused job reached the page, there would be more.
  EXPECT_EQ(a->wait_for(1).size(), 1u);
}

}  // namespace
}  // namespace quorvane
