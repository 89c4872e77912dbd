// The webhook's connection slots under senders that hold them: a whole request
// still gets in while every slot is taken by one that never finishes its
// headers, and a request whose headers are complete keeps its slot.
#include "webhook/webhook_server.h"

#include "hostile_clients.h"
#include "support/descriptor_limit.h"
#include "support/fake_app.h"
#include "webhook_client.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace quorvane::webhook {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using quorvane::testing::connect_loopback;
using quorvane::testing::http_exchange;
using quorvane::testing::valid_webhook_post;

constexpr std::size_t kSlots = 512;

// Sends all of `bytes` on `fd`.
bool send_all(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Open from here: the server has neither closed it nor answered on it.
bool still_open(int fd) {
  char c;
  ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT | MSG_PEEK);
  return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

class WebhookSlotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    quorvane::testing::raise_descriptor_limit();
    rlimit lim{};
    ::getrlimit(RLIMIT_NOFILE, &lim);
    // The held clients, their server ends and the test's own.
    ASSERT_GE(lim.rlim_cur, 2 * kSlots + 64) << "too few descriptors for the test";
    char tmpl[] = "/tmp/quorvane-webhook-slots-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    Folders folders;
    folders.app_data = dir_;
    app_ = std::make_shared<quorvane::testing::FakeApp>(folders);
    app_->listen("webhook-job-received");
    WebhookServerOptions o;
    o.address = "127.0.0.1";
    o.port = 0;
    o.threads = 2;
    o.max_connections = kSlots;
    // No time-out can end a held client during the test: whatever lets the
    // valid post in, it is not the held ones timing out.
    o.header_timeout = 10min;
    o.body_timeout = 10min;
    server_ = std::make_unique<WebhookServer>(app_, o);
    std::string error;
    ASSERT_EQ(server_->bind(error), WebhookServer::BindResult::Bound) << error;
    runner_ = std::thread([this] { server_->run(); });
    std::ifstream(dir_ / "webhook-token") >> token_;
  }
  void TearDown() override {
    for (int fd : held_) ::close(fd);
    server_->stop();
    if (runner_.joinable()) runner_.join();
    server_.reset();
    fs::remove_all(dir_);
  }

  // Opens kSlots connections that each send `prefix` and then nothing more.
  void hold_every_slot(const std::string& prefix) {
    for (std::size_t i = 0; i < kSlots; ++i) {
      int fd = connect_loopback(server_->port());
      ASSERT_GE(fd, 0);
      held_.push_back(fd);
      ASSERT_TRUE(send_all(fd, prefix));
    }
  }

  bool wait_until(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  std::size_t held_open() {
    std::size_t n = 0;
    for (int fd : held_) n += still_open(fd) ? 1 : 0;
    return n;
  }

  fs::path dir_;
  std::shared_ptr<quorvane::testing::FakeApp> app_;
  std::unique_ptr<WebhookServer> server_;
  std::thread runner_;
  std::string token_;
  std::vector<int> held_;
};

TEST_F(WebhookSlotsTest, ValidPostIsAnsweredWhileUnfinishedHeadersHoldEverySlot) {
  hold_every_slot("POST /api/webhook/zapier HTTP/1.1\r\nHost: 127.0.0.1\r\n");
  ASSERT_TRUE(wait_until([&] { return server_->waiting_for_headers() == kSlots; }))
      << server_->waiting_for_headers() << " of " << kSlots << " connections waiting for headers";

  const auto r = http_exchange(server_->port(), valid_webhook_post(token_, false));
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, R"({"message":"Job queued","status":"success"})");
  EXPECT_EQ(app_->events_named("webhook-job-received").size(), 1u);
  // One held sender gave its place; the others are still connected, unanswered.
  EXPECT_GE(held_open(), kSlots - 1);
}

TEST_F(WebhookSlotsTest, RequestsWithCompleteHeadersKeepTheirSlots) {
  const std::string body = R"({"source":"held","model_name":"Benchy","quantity":1})";
  const std::string head =
      "POST /api/webhook/zapier HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token_ +
      "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\n\r\n";
  hold_every_slot(head);
  // Connections first, then those waiting: a connection is listed as waiting before it is counted.
  ASSERT_TRUE(wait_until([&] { return server_->connections() == kSlots && server_->waiting_for_headers() == 0; }));

  // No slot holds a request without its headers: the newcomer is the one turned away.
  EXPECT_EQ(http_exchange(server_->port(), valid_webhook_post(token_, false)).status, 0);
  EXPECT_EQ(held_open(), kSlots);

  ASSERT_TRUE(send_all(held_.front(), body));
  std::string pending;
  const auto r = quorvane::testing::read_response(held_.front(), pending);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(app_->events_named("webhook-job-received").size(), 1u);
}

}  // namespace
}  // namespace quorvane::webhook
