/*
 * Checks the event path between pages and host: a page sends listen, emit or unlisten as JSON
 * through the bridge, and the host side asks about listeners or emits through its app object. Both
 * ends share one page table, so a listener added by a page message is visible to the host at once.
 * Replies and events land in the same recorded list for a page, which is why the tests count
 * messages.
 */
#include "host/app/host_app.h"
#include "host/bridge/bridge.h"
#include "host/bridge/recording_page.h"
#include "support/fake_app.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using nlohmann::json;

class EventsTest : public ::testing::Test {
 protected:
  // Runs after the members are built, so the bridge already exists when the operations are
  // registered.
  EventsTest() { host::register_event_operations(registry, pages); }

  json call(host::PageId page, std::shared_ptr<testing::RecordingPage>& rec, const json& message) {
    // Counted before the message is handled, so the wait is for one message more; the last one is
    // then the reply to this call.
    auto before = rec->messages().size();
    bridge.handle(page, message.dump());
    return rec->wait_for(before + 1).back();
  }

  testing::FakeApp fake;
  SharedState state;
  Runtime runtime{1};
  host::FacilityRegistry registry;
  host::PageTable pages;
  host::Bridge bridge{registry, pages, CommandContext{fake, state, runtime}};
  host::HostApp app{Folders{}, pages};
};

TEST_F(EventsTest, ListenersDecideWhoHearsAnEventAndWhetherItHasAListener) {
  auto a = std::make_shared<testing::RecordingPage>();
  auto b = std::make_shared<testing::RecordingPage>();
  auto pa = pages.open(a);
  auto pb = pages.open(b);

  EXPECT_FALSE(app.has_listener("webhook-job-received"));
  EXPECT_FALSE(app.emit("webhook-job-received", json{{"x", 1}}));  // nobody to take it

  auto id = call(pa, a, {{"id", 1}, {"cmd", "event|listen"}, {"args", {{"event", "webhook-job-received"}}}});
  // The reply carries the listener id, which the unlisten call below has to give back.
  ASSERT_TRUE(id["ok"].is_number_unsigned());
  EXPECT_TRUE(app.has_listener("webhook-job-received"));
  EXPECT_FALSE(app.has_listener("printer://status/p1"));

  EXPECT_TRUE(app.emit("webhook-job-received", json{{"x", 1}}));
  // Message 1 was the reply to listen, so the event is message 2.
  EXPECT_EQ(a->wait_for(2).back(), (json{{"event", "webhook-job-received"}, {"payload", {{"x", 1}}}}));
  EXPECT_TRUE(b->messages().empty());

  // A page's own event reaches the pages that listen, through the host.
  call(pb, b, {{"id", 1}, {"cmd", "event|emit"}, {"args", {{"event", "webhook-job-received"}, {"payload", 5}}}});
  EXPECT_EQ(a->wait_for(3).back(), (json{{"event", "webhook-job-received"}, {"payload", 5}}));

  EXPECT_EQ(
      call(pa, a,
           {{"id", 2}, {"cmd", "event|unlisten"}, {"args", {{"event", "webhook-job-received"}, {"id", id["ok"]}}}}),
      (json{{"id", 2}, {"ok", nullptr}}));
  EXPECT_FALSE(app.has_listener("webhook-job-received"));
}

TEST_F(EventsTest, ClosingAPageRemovesItsListeners) {
  auto a = std::make_shared<testing::RecordingPage>();
  auto pa = pages.open(a);
  call(pa, a, {{"id", 1}, {"cmd", "event|listen"}, {"args", {{"event", "slicer://progress"}}}});
  EXPECT_TRUE(app.has_listener("slicer://progress"));
  // No unlisten is sent: closing the page alone must drop the listener.
  pages.close(pa);
  EXPECT_FALSE(app.has_listener("slicer://progress"));
  EXPECT_FALSE(app.emit("slicer://progress", 50));
}

TEST_F(EventsTest, BadEventArgumentsAreRefused) {
  auto a = std::make_shared<testing::RecordingPage>();
  auto pa = pages.open(a);
  EXPECT_EQ(call(pa, a, {{"id", 1}, {"cmd", "event|listen"}, {"args", {{"event", ""}}}}),
            (json{{"id", 1}, {"err", "event name must be a non-empty string"}}));
  EXPECT_EQ(call(pa, a, {{"id", 2}, {"cmd", "event|listen"}, {"args", json::array()}}),
            (json{{"id", 2}, {"err", "event arguments must be an object"}}));
  // Nobody listens to "e", yet the answer is about the id: -1 is refused for its form.
  EXPECT_EQ(call(pa, a, {{"id", 3}, {"cmd", "event|unlisten"}, {"args", {{"event", "e"}, {"id", -1}}}}),
            (json{{"id", 3}, {"err", "listener id must be a non-negative integer"}}));
}

}  // namespace
}  // namespace quorvane
