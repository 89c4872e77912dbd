/*
 * Runs a WebhookServer on a loopback port and checks over raw sockets what it answers, prints and
 * emits for good and bad requests. The fixture serves from its own thread with a fake app
 * recording the events, and post() builds requests around the token read from the server's token
 * file. The posting tests wait for the reply first and only then look at captured output and
 * recorded events, so both have to be complete by the time the server answers. The last test does
 * without the fixture and runs webhook_server_thread against a port that is taken.
 */
#include "webhook/webhook_server.h"

#include "support/fake_app.h"
#include "webhook_client.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace quorvane::webhook {
namespace {

namespace fs = std::filesystem;
using testing::http_exchange;
using testing::RawResponse;

constexpr const char* kEvent = "webhook-job-received";

fs::path temp_dir() {
  // mkdtemp writes the generated name over the X's, so the template must be a writable array and
  // not a pointer to a literal.
  char tmpl[] = "/tmp/quorvane-webhook-XXXXXX";
  return fs::path(::mkdtemp(tmpl));
}

// Owns one running server per test. The order in SetUp matters: the app listens before any post
// can arrive, bind() comes before port() and run(), and the token is read last for post() to use.
class WebhookServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_dir();
    Folders f;
    f.app_data = dir_ / "data";
    app_ = std::make_shared<quorvane::testing::FakeApp>(f);
    app_->listen(kEvent);
    WebhookServerOptions o;
    o.address = "127.0.0.1";
    // Port 0 lets the kernel pick a free port, so test runs do not collide; the number is known
    // only after bind(), through port().
    o.port = 0;
    o.threads = 2;
    server_ = std::make_unique<WebhookServer>(app_, o);
    std::string error;
    ASSERT_EQ(server_->bind(error), WebhookServer::BindResult::Bound) << error;
    port_ = server_->port();
    runner_ = std::thread([this] { server_->run(); });
    std::ifstream in(dir_ / "data" / "webhook-token");
    in >> token_;
  }
  void TearDown() override {
    server_->stop();
    // If bind() fails, the ASSERT leaves SetUp before the thread is started, yet TearDown still
    // runs; joining a thread that never started would throw. The join also has to precede reset(),
    // because run() uses the server.
    if (runner_.joinable()) runner_.join();
    server_.reset();
    fs::remove_all(dir_);
  }

  // Builds a complete request as raw text. An empty content_type leaves that header out. Without
  // auth the valid token is sent, while an empty auth string still sends the header, with no
  // value. Content-Length comes from the real body size, so even a malformed JSON body is framed
  // correctly and is refused for its content.
  std::string post(const std::string& body, const std::string& content_type = "application/json",
                   const std::optional<std::string>& auth = std::nullopt,
                   const std::string& path = "/api/webhook/zapier") {
    std::string r = "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    r += "Authorization: " + auth.value_or("Bearer " + token_) + "\r\n";
    if (!content_type.empty()) r += "Content-Type: " + content_type + "\r\n";
    r += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return r;
  }

  fs::path dir_;
  std::shared_ptr<quorvane::testing::FakeApp> app_;
  std::unique_ptr<WebhookServer> server_;
  std::thread runner_;
  int port_ = 0;
  std::string token_;
};

TEST_F(WebhookServerTest, TokenFileIsPrivateAndHoldsA256BitHexToken) {
  struct stat st {};
  ASSERT_EQ(::stat((dir_ / "data" / "webhook-token").c_str(), &st), 0);
  // The mask drops the file type bits, leaving the permissions: read and write for the owner,
  // nothing for group and others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // One hex digit carries 4 bits, so 256 bits take 64 digits; the next check admits lower case
  // only.
  EXPECT_EQ(token_.size(), 64u);
  EXPECT_EQ(token_.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST_F(WebhookServerTest, ValidPostAnswersTheExactSuccessReplyAndEmitsThePayload) {
  ::testing::internal::CaptureStdout();
  RawResponse r = http_exchange(port_, post(R"({"source":"zapier","quantity":2})", "application/json; charset=utf-8"));
  // Taken after the reply has arrived, so the payload line must be printed before the server
  // answers.
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, R"({"message":"Job queued","status":"success"})");
  EXPECT_EQ(r.body.size(), 43u);
  // operator[] yields an empty string for a header that was not sent, so a missing one fails the
  // comparison instead of throwing.
  EXPECT_EQ(r.headers["content-type"], "application/json");
  EXPECT_EQ(r.headers["access-control-allow-origin"], "*");
  EXPECT_EQ(r.headers["access-control-expose-headers"], "*");
  EXPECT_EQ(r.headers["vary"], "origin, access-control-request-method, access-control-request-headers");
  EXPECT_NE(out.find("[Webhook] Received payload: WebhookPayload { source: \"zapier\", model_name: None, "
                     "filament_material: None, quantity: Some(2), order_id: None, notes: None }\n"),
            std::string::npos)
      << out;
  auto events = app_->events_named(kEvent);
  // ASSERT rather than EXPECT, because the lines below index events[0].
  ASSERT_EQ(events.size(), 1u);
  // The job travels with the delivery id its row is keyed on.
  EXPECT_EQ(events[0].payload.value("delivery_id", "").size(), 36u);
  // Only the id's length is checked; it is then removed so that the rest can be compared as a
  // whole. Fields the sender left out must be present as null.
  events[0].payload.erase("delivery_id");
  EXPECT_EQ(events[0].payload, nlohmann::json::parse(R"({"source":"zapier","model_name":null,"filament_material":null,
                                                        "quantity":2,"order_id":null,"notes":null})"));
}

TEST_F(WebhookServerTest, TwoIdenticalPostsOnOneConnectionGiveTwoEvents) {
  int fd = testing::connect_loopback(port_);
  std::string req = post(R"({"source":"s"})");
  // Both requests go out in one send, so the second may already be in the server's buffer while
  // the first is being handled; it must not be lost.
  std::string both = req + req;
  ASSERT_EQ(::send(fd, both.data(), both.size(), MSG_NOSIGNAL), static_cast<ssize_t>(both.size()));
  // Shared by both reads: bytes of the second response that arrive with the first stay here for
  // the next call.
  std::string pending;
  EXPECT_EQ(testing::read_response(fd, pending).status, 200);
  EXPECT_EQ(testing::read_response(fd, pending).status, 200);
  ::close(fd);
  // Equal bodies are not merged: each post counts as a job of its own.
  EXPECT_EQ(app_->events_named(kEvent).size(), 2u);
}

// One refused post: what is sent and the exact status and text expected back. The name only labels
// a failure.
struct RefusalCase {
  std::string name;
  std::string content_type;
  std::string body;
  int status;
  std::string text;
};

// Several cases break more than one rule, and the status shows which check comes first. The
// oversized text/plain body gets 415 and not 413, so the type is checked before the size; a lone
// "{" without a content type also gets 415, so the type is checked before parsing.
TEST_F(WebhookServerTest, RefusalsInTheirOrderEmitNothing) {
  // 2 MiB is 2,097,152 bytes; this is one more.
  const std::string big(2 * 1024 * 1024 + 1, ' ');
  const std::vector<RefusalCase> cases = {
      {"no content type", "", "{", 415, "Expected request with `Content-Type: application/json`"},
      {"text/plain before size", "text/plain", big, 415, "Expected request with `Content-Type: application/json`"},
      {"one byte over the limit", "application/json", big, 413,
       "Failed to buffer the request body: length limit exceeded"},
      {"malformed", "application/vnd.api+json", "{", 400,
       "Failed to parse the request body as JSON: EOF while parsing an object at line 1 column 1"},
      {"no source", "application/json", "{}", 422,
       "Failed to deserialize the JSON body into the target type: missing field `source` at line 1 column 2"},
      // A job no page could record is refused where the sender reads it.
      {"negative quantity", "application/json", R"({"source":"s","quantity":-1})", 422,
       "The job cannot be recorded: quantity must not be negative: -1"},
      {"lowest quantity", "application/json", R"({"source":"s","quantity":-2147483648})", 422,
       "The job cannot be recorded: quantity must not be negative: -2147483648"},
  };
  ::testing::internal::CaptureStdout();
  for (const auto& c : cases) {
    RawResponse r = http_exchange(port_, post(c.body, c.content_type));
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.body, c.text) << c.name;
    EXPECT_EQ(r.headers["content-type"], "text/plain; charset=utf-8") << c.name;
    EXPECT_EQ(r.headers["access-control-allow-origin"], "*") << c.name;
  }
  // One capture spans the whole loop, so no refused post may print a payload line.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // events() is not filtered by name, so an event of another name would fail this too.
  EXPECT_TRUE(app_->events().empty());
}

TEST_F(WebhookServerTest, BodyOfExactlyTheLimitIsAccepted) {
  std::string head = R"({"source":"s","notes":")";
  // The head is 23 characters and the closing quote and brace are 2, so 2,097,127 letters fill the
  // body to the limit.
  std::string body = head + std::string(2 * 1024 * 1024 - head.size() - 2, 'a') + "\"}";
  ASSERT_EQ(body.size(), 2097152u);
  ::testing::internal::CaptureStdout();
  RawResponse r = http_exchange(port_, post(body));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(app_->events_named(kEvent).size(), 1u);
}

// A member the record does not name is skipped without being kept or
// recursed into, so its depth is bounded only by the body's own bound; the
// record's fields take no nested value at all.
TEST_F(WebhookServerTest, DeeplyNestedBodiesAreAnsweredAndOnlyTheRecordIsKept) {
  // These 27 characters explain the column in the last case: 27 + 87,500 open brackets = 87527,
  // where the input ends.
  const std::string head = R"({"source":"deep","skipped":)";
  // Each level costs two bytes, and the head and the final brace take 28: (2,097,152 - 28) / 2 =
  // 1,048,562 levels.
  const std::size_t deepest = (2 * 1024 * 1024 - head.size() - 1) / 2;  // the most that fits the body bound
  // The pad goes before the final brace, where white space is valid JSON, so the padded case
  // differs from the accepted one in size alone.
  auto skipped = [&](std::size_t levels, std::string_view pad = "") {
    return head + std::string(levels, '[') + std::string(levels, ']') + std::string(pad) + "}";
  };
  ASSERT_EQ(skipped(deepest).size(), 2097152u);
  struct Case {
    std::string name;
    std::string body;
    int status;
    std::string text;  // the body of a refusal
  };
  const std::vector<Case> cases = {
      {"skipped, 87,500 deep", skipped(87'500), 200, ""},
      {"skipped, as deep as the body bound admits", skipped(deepest), 200, ""},
      {"one byte past the body bound", skipped(deepest, " "), 413,
       "Failed to buffer the request body: length limit exceeded"},
      {"a field holding a deep array",
       R"({"source":"deep","notes":)" + std::string(87'500, '[') + std::string(87'500, ']') + "}", 422,
       "Failed to deserialize the JSON body into the target type: notes: invalid type: sequence, expected a string at line 1 column 25"},
      {"skipped and never closed", head + std::string(87'500, '['), 400,
       "Failed to parse the request body as JSON: skipped: EOF while parsing a list at line 1 column 87527"},
  };
  // Counted from the replies, so the number of events must match the posts that were answered with
  // 200.
  std::size_t accepted = 0;
  for (const auto& c : cases) {
    RawResponse r = http_exchange(port_, post(c.body));
    EXPECT_EQ(r.status, c.status) << c.name;
    if (c.status != 200) EXPECT_EQ(r.body, c.text) << c.name;
    if (c.status == 200) ++accepted;
  }
  const auto events = app_->events_named(kEvent);
  ASSERT_EQ(events.size(), accepted);
  // Copies each event, since the list is const and the id has to be erased before comparing.
  for (auto e : events) {
    e.payload.erase("delivery_id");
    EXPECT_EQ(e.payload, nlohmann::json::parse(R"({"source":"deep","model_name":null,"filament_material":null,
                                                 "quantity":null,"order_id":null,"notes":null})"));
  }
}

TEST_F(WebhookServerTest, ChunkedBodyOverTheLimitIs413) {
  std::string req = "POST /api/webhook/zapier HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token_ +
                    "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Each chunk is 0x10000 = 65,536 bytes. 32 of them make exactly 2 MiB, so the 33rd crosses the
  // limit. With no Content-Length, the excess shows only as chunks come in.
  for (int i = 0; i < 33; ++i) req += "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
  req += "0\r\n\r\n";
  RawResponse r = http_exchange(port_, req);
  EXPECT_EQ(r.status, 413);
  EXPECT_TRUE(app_->events().empty());
}

TEST_F(WebhookServerTest, MissingOrWrongTokenIs401WithoutEvent) {
  // In turn: an empty value, a wrong token of the right length, another scheme, the token without
  // a scheme, and the token with one digit too many.
  for (std::string auth :
       {std::string(""), "Bearer " + std::string(64, '0'), "Basic " + token_, token_, "Bearer " + token_ + "0"}) {
    RawResponse r = http_exchange(port_, post(R"({"source":"s"})", "application/json", auth));
    EXPECT_EQ(r.status, 401) << auth;
  }
  // The scheme name is matched without regard to case. This is the one post that may leave an
  // event, which the count below confirms.
  EXPECT_EQ(http_exchange(port_, post(R"({"source":"s"})", "application/json", "bearer " + token_)).status, 200);
  EXPECT_EQ(app_->events_named(kEvent).size(), 1u);
}

TEST_F(WebhookServerTest, NoListenerIs503AndNothingIsEmitted) {
  // Same folders, so the second server accepts the token_ that post() sends; otherwise the answer
  // would be 401 and not 503. listen() is deliberately not called on this app.
  auto fresh = std::make_shared<quorvane::testing::FakeApp>(app_->folders());
  // A fresh handle without listeners behind a second server on the same token file.
  WebhookServerOptions o;
  o.address = "127.0.0.1";
  o.port = 0;
  o.threads = 1;
  WebhookServer second(fresh, o);
  std::string error;
  ASSERT_EQ(second.bind(error), WebhookServer::BindResult::Bound) << error;
  std::thread t([&] { second.run(); });
  RawResponse r = http_exchange(second.port(), post(R"({"source":"s"})"));
  // run() has to return before the join, and the join has to come before the locals captured by
  // reference go away.
  second.stop();
  t.join();
  EXPECT_EQ(r.status, 503);
  EXPECT_EQ(r.headers["content-type"], "application/json");
  EXPECT_TRUE(nlohmann::json::parse(r.body).contains("error"));
  EXPECT_TRUE(fresh->events().empty());
}

TEST_F(WebhookServerTest, EmitFailureIs500WithEmptyBodyAndALine) {
  // The listener stays registered, so the post gets past the 503 check and fails at the emit
  // itself.
  app_->fail_emits(true);
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  RawResponse r = http_exchange(port_, post(R"({"source":"s"})"));
  ::testing::internal::GetCapturedStdout();
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body, "");
  // count() tests for absence without adding an entry, as operator[] would.
  EXPECT_EQ(r.headers.count("content-type"), 0u);
  EXPECT_NE(err.find("[Webhook] Failed to emit event: "), std::string::npos);
}

TEST_F(WebhookServerTest, OptionsNotFoundAndMethodNotAllowed) {
  ::testing::internal::CaptureStdout();
  // A preflight carries no token and must still get 200. Unlike the other replies it has no
  // expose-headers field.
  RawResponse pre = http_exchange(port_,
                                  "OPTIONS /api/webhook/zapier HTTP/1.1\r\nHost: x\r\nOrigin: http://a\r\n"
                                  "Access-Control-Request-Method: POST\r\n\r\n");
  EXPECT_EQ(pre.status, 200);
  EXPECT_EQ(pre.body, "");
  EXPECT_EQ(pre.headers["access-control-allow-origin"], "*");
  EXPECT_EQ(pre.headers["access-control-allow-methods"], "*");
  EXPECT_EQ(pre.headers["access-control-allow-headers"], "*");
  EXPECT_EQ(pre.headers.count("access-control-expose-headers"), 0u);

  // Sent without a token as well: the method is refused with 405 before a missing token could give
  // 401.
  RawResponse get = http_exchange(port_, "GET /api/webhook/zapier HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(get.status, 405);
  EXPECT_EQ(get.body, "");
  EXPECT_EQ(get.headers["access-control-allow-origin"], "*");

  RawResponse missing =
      http_exchange(port_, post(R"({"source":"s"})", "application/json", std::nullopt, "/api/webhook"));
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "");
  EXPECT_EQ(missing.headers["access-control-expose-headers"], "*");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(app_->events().empty());
}

TEST(WebhookThread, PortAlreadyTakenWritesOneLineAndReturns) {
  auto dir = temp_dir();
  Folders f;
  f.app_data = dir;
  auto app = std::make_shared<quorvane::testing::FakeApp>(f);
  // Hold 3030 on every interface (if another program already holds it, it is taken all the same).
  int holder = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(3030);
  a.sin_addr.s_addr = htonl(INADDR_ANY);
  (void)::bind(holder, reinterpret_cast<sockaddr*>(&a), sizeof a);
  (void)::listen(holder, 1);

  ::testing::internal::CaptureStderr();
  std::thread t([app] { webhook_server_thread(app, 3030); });
  // Returns only if the thread function gives up after the failed bind; a retry loop would hang
  // the test here.
  t.join();  // ends by itself
  std::string err = ::testing::internal::GetCapturedStderr();
  ::close(holder);
  // Compares the whole capture, so a second line or extra detail would fail.
  EXPECT_EQ(err, "[Webhook] Failed to bind to port 3030\n");
  // The rest of the process is unaffected: another server still starts and serves.
  WebhookServerOptions o;
  o.address = "127.0.0.1";
  o.port = 0;
  WebhookServer other(app, o);
  std::string error;
  EXPECT_EQ(other.bind(error), WebhookServer::BindResult::Bound);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quorvane::webhook
