/*
 * Drives the bridge with raw message texts and checks what comes back to the page. The fixture
 * wires a bridge to a registry, a page table and a recording page, with a stand-alone facility
 * handler that notes its arguments and echoes them. Most tests go through send, which hands over
 * one text and waits for one recorded message; tests that expect several messages, or none, call
 * the bridge directly and look at the recorder themselves. The last test needs no bridge and
 * checks the reply and event texts alone.
 */
#include "host/bridge/bridge.h"
#include "host/bridge/message.h"
#include "host/bridge/recording_page.h"
#include "support/fake_app.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

using nlohmann::json;

class BridgeTest : public ::testing::Test {
 protected:
  // Registers the handlers before any message is sent and opens the page with the recorder behind
  // it, so whatever is delivered to that page can be read back by the tests.
  BridgeTest() {
    registry.add("sql|select", [this](host::FacilityCall call, host::FacilityDone done) {
      seen.push_back(call.args);
      // With "hold" set the call stays open: its completion is parked in held for the test to fire
      // later. Arguments must be an object here, as json::value throws on other types.
      if (call.args.value("hold", false)) {
        held = std::move(done);
        return;
      }
      done(Reply::success(json{{"page", call.page}, {"args", call.args}}));
    });
    host::register_event_operations(registry, pages);
    page = pages.open(recorder);
  }

  // Sends one message and waits for the n-th message the page gets.
  json send(std::string_view text, std::size_t nth = 0) {
    // Zero means the next message after those already recorded: with one on record it waits for
    // the second. The count is taken before handle, since the reply may already be there when
    // handle returns.
    if (nth == 0) nth = recorder->messages().size() + 1;
    bridge.handle(page, text);
    auto all = recorder->wait_for(nth);
    // Too few messages give a null value, so the caller's comparison fails instead of reading past
    // the end.
    return all.size() >= nth ? all[nth - 1] : json();
  }

  testing::FakeApp app;
  SharedState state;
  Runtime runtime{2};
  host::FacilityRegistry registry;
  host::PageTable pages;
  // Members are built in declaration order, so this must stay below the registry, pages, app,
  // state and runtime it is given.
  host::Bridge bridge{registry, pages, CommandContext{app, state, runtime}};
  std::shared_ptr<testing::RecordingPage> recorder = std::make_shared<testing::RecordingPage>();
  host::PageId page = 0;
  // Arguments of the sql|select calls, in the order the handler got them.
  std::vector<json> seen;
  host::FacilityDone held;
};

// Replies are compared as JSON values, so key order does not matter here. The cases show that an
// id comes back with its own type, that absent, null or surplus arguments do not disturb a command
// that needs none, that command names are case-sensitive, and that a facility gets the page id as
// text.
TEST_F(BridgeTest, RepliesAsGoldenTexts) {
  struct Case {
    std::string message;
    json reply;
  };
  const std::vector<Case> cases = {
      {R"({"id":1,"cmd":"get_api_port"})", {{"id", 1}, {"ok", 47321}}},
      {R"({"id":2,"cmd":"get_api_port","args":{"x":1}})", {{"id", 2}, {"ok", 47321}}},
      {R"({"id":"s","cmd":"get_api_port","args":null})", {{"id", "s"}, {"ok", 47321}}},
      {R"({"id":3,"cmd":"nope"})", {{"id", 3}, {"err", "Command nope not found"}}},
      {R"({"id":4,"cmd":"Get_api_port"})", {{"id", 4}, {"err", "Command Get_api_port not found"}}},
      {R"({"id":5,"cmd":"get_env_var"})", {{"id", 5}, {"err", "command get_env_var missing required key name"}}},
      {R"({"id":6,"cmd":"get_env_var","args":[1]})",
       {{"id", 6}, {"err", "command get_env_var missing required key name"}}},
      {R"({"id":7,"cmd":"get_env_var","bytes":"AQID"})",
       {{"id", 7}, {"err", "command get_env_var expected a value for key name but the IPC call used a bytes payload"}}},
      // A task command answers later, from the runtime, under the same id.
      {R"({"id":8,"cmd":"get_slicer_version","args":{}})",
       {{"id", 8}, {"err", "command get_slicer_version missing required key slicerBinary"}}},
      {R"({"id":9,"cmd":"window|set_title","args":{}})",
       {{"id", 9}, {"err", "Command window|set_title not allowed by ACL"}}},
      {R"({"id":10,"cmd":"sql|select","args":{"q":1}})",
       {{"id", 10}, {"ok", {{"page", std::to_string(page)}, {"args", {{"q", 1}}}}}}},
  };
  for (const auto& c : cases) EXPECT_EQ(send(c.message), c.reply) << c.message;
}

// The cases follow how far a message gets: not JSON, not an object, no usable id, no command, bad
// bytes. Until an id is known the reply carries a null id; after that the error goes to the call
// that caused it.
TEST_F(BridgeTest, BadMessagesGetAnErrorReplyAndNothingRuns) {
  const std::vector<std::pair<std::string, json>> cases = {
      {"not json", {{"id", nullptr}, {"err", "bridge message is not JSON"}}},
      {"", {{"id", nullptr}, {"err", "bridge message is not JSON"}}},
      {"[1,2]", {{"id", nullptr}, {"err", "bridge message is not a JSON object"}}},
      {R"({"cmd":"get_api_port"})", {{"id", nullptr}, {"err", "bridge message has no id"}}},
      {R"({"id":{},"cmd":"get_api_port"})", {{"id", nullptr}, {"err", "bridge message has no id"}}},
      {R"({"id":1})", {{"id", 1}, {"err", "bridge message names no command"}}},
      {R"({"id":1,"cmd":""})", {{"id", 1}, {"err", "bridge message names no command"}}},
      {R"({"id":1,"cmd":5})", {{"id", 1}, {"err", "bridge message names no command"}}},
      {R"({"id":1,"cmd":"get_env_var","bytes":"%%"})",
       {{"id", 1}, {"err", "bridge message has a bytes payload that is not base64"}}},
  };
  for (const auto& [message, reply] : cases) EXPECT_EQ(send(message), reply) << message;
  EXPECT_TRUE(seen.empty());
}

// The page's calls carry their id first; a message the parser refuses is still
// answered to that call, or the page's promise would never settle.
TEST_F(BridgeTest, UnreadableMessageIsAnsweredToTheCallItsFirstMemberNames) {
  const std::string not_json = "bridge message is not JSON";
  // The id is expected back when it is a whole number, negative included, or a plain string, with
  // whitespace allowed around it. A fraction, trailing letters, an escape inside the string or a
  // number too large for 64 bits gives null, as does an id that is not the first member.
  const std::vector<std::pair<std::string, json>> cases = {
      // A text cut inside a surrogate pair, as JSON.stringify writes it.
      {R"({"id":11,"cmd":"sql|select","args":{"params":["\ud83d"]}})", {{"id", 11}, {"err", not_json}}},
      {R"({"id":12,"cmd":"sql|select","args":{"params":["x\udc00y"]}})", {{"id", 12}, {"err", not_json}}},
      {"{\"id\":13,\"cmd\":\"get_api_port\",\"args\":\"\xff\"}", {{"id", 13}, {"err", not_json}}},
      {" {\n \"id\" : -14 ,\"cmd\":\"x\",", {{"id", -14}, {"err", not_json}}},
      {R"({"id":"s15","cmd":"x","args":{)", {{"id", "s15"}, {"err", not_json}}},
      {R"({"id":16}x)", {{"id", 16}, {"err", not_json}}},
      // Only an id the first member names plainly is taken.
      {R"({"cmd":"x","id":17,)", {{"id", nullptr}, {"err", not_json}}},
      {R"({"id":1.5,"cmd":"x",)", {{"id", nullptr}, {"err", not_json}}},
      {R"({"id":18x,"cmd":"x"})", {{"id", nullptr}, {"err", not_json}}},
      {R"({"id":"a\"b","cmd":"x",)", {{"id", nullptr}, {"err", not_json}}},
      {R"({"id":99999999999999999999999,"cmd":"x",)", {{"id", nullptr}, {"err", not_json}}},
      {R"({"ids":19,"cmd":"x",)", {{"id", nullptr}, {"err", not_json}}},
      {R"({"id":)", {{"id", nullptr}, {"err", not_json}}},
  };
  for (const auto& [message, reply] : cases) EXPECT_EQ(send(message), reply) << message;
  EXPECT_TRUE(seen.empty());
}

TEST_F(BridgeTest, MessageOver64MiBIsRefusedUnread) {
  std::string big = R"({"id":1,"cmd":"sql|select","args":{"v":")";
  // The filler alone is as long as the limit, so the text around it takes the message over
  // whatever the limit is. The reply must still carry id 1.
  big.append(host::kMaxBridgeMessage, 'x');
  big += "\"}}";
  EXPECT_EQ(send(big), (json{{"id", 1}, {"err", "bridge message refused: larger than 64 MiB"}}));
  EXPECT_TRUE(seen.empty());
}

// `levels` arrays, or objects, one inside the next around a 0.
std::string nested_arrays(int levels) { return std::string(levels, '[') + "0" + std::string(levels, ']'); }
// Two levels give {"k":{"k":0}}.
std::string nested_objects(int levels) {
  std::string s;
  for (int i = 0; i < levels; ++i) s += R"({"k":)";
  return s + "0" + std::string(levels, '}');
}

TEST_F(BridgeTest, NestingIsBoundedWhileTheMessageIsRead) {
  const std::string too_deep = "bridge message refused: nested deeper than 512 arrays and objects";
  struct Case {
    std::string name;
    int id;
    std::string args;  // the message's own object is one more level
    bool runs;
  };
  // The message and its args object take one level each, so 510 arrays inside "v" make 512 and
  // pass, while 511 make 513 and fail. nested_objects is itself the args object, so there 511
  // passes and 512 fails.
  const std::vector<Case> cases = {
      {"arrays at the bound", 1, R"({"v":)" + nested_arrays(510) + "}", true},
      {"arrays one past it", 2, R"({"v":)" + nested_arrays(511) + "}", false},
      {"objects at the bound", 3, nested_objects(511), true},
      {"objects one past it", 4, nested_objects(512), false},
      {"87,500 arrays deep", 5, R"({"v":)" + nested_arrays(87'500) + "}", false},
      {"deep, then more members", 6, R"({"a":)" + nested_arrays(600) + R"(,"b":1})", false},
  };
  for (const auto& c : cases) {
    // The fixture lives through the whole loop, so calls noted for an earlier case must go before
    // this one is checked.
    seen.clear();
    const std::string message = R"({"id":)" + std::to_string(c.id) + R"(,"cmd":"sql|select","args":)" + c.args + "}";
    const json reply = send(message);
    if (c.runs) {
      // Stops the test here if the handler did not run, since the next check reads seen[0].
      ASSERT_EQ(seen.size(), 1u) << c.name;
      EXPECT_EQ(seen[0], json::parse(c.args)) << c.name;
      // The value written back out whole, as deep as it came.
      EXPECT_EQ(reply["ok"]["args"], json::parse(c.args)) << c.name;
    } else {
      // The refusal still names the call, even though the message was never read to its end.
      EXPECT_EQ(reply, (json{{"id", c.id}, {"err", too_deep}})) << c.name;
      EXPECT_TRUE(seen.empty()) << c.name;
    }
  }
  // Without an object around it there is no id to answer under.
  EXPECT_EQ(send(nested_arrays(100'000)), (json{{"id", nullptr}, {"err", "bridge message is not a JSON object"}}));
  // The same kind of nesting left unclosed is not JSON at all, and is reported as that.
  EXPECT_EQ(send(std::string(100'000, '[')), (json{{"id", nullptr}, {"err", "bridge message is not JSON"}}));
}

TEST_F(BridgeTest, DeepEventPayloadIsRefusedAndReachesNoListener) {
  // The page has to be listening first, or a missing event would prove nothing.
  ASSERT_TRUE(send(R"({"id":1,"cmd":"event|listen","args":{"event":"deep"}})").contains("ok"));
  const std::string deep =
      R"({"id":2,"cmd":"event|emit","args":{"event":"deep","payload":)" + nested_arrays(87'500) + "}}";
  EXPECT_EQ(send(deep),
            (json{{"id", 2}, {"err", "bridge message refused: nested deeper than 512 arrays and objects"}}));
  // At the bound the event does arrive, before the emit's own reply.
  const std::string at_bound =
      R"({"id":3,"cmd":"event|emit","args":{"event":"deep","payload":)" + nested_arrays(510) + "}}";
  // Called directly because this one message brings two answers, the event and the reply, and send
  // returns only one.
  bridge.handle(page, at_bound);
  // Four in all: the listen reply, the refusal, the event, the emit reply. Had the refused event
  // been delivered, the positions checked below would shift.
  const auto all = recorder->wait_for(4);
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[2]["event"], "deep");
  EXPECT_EQ(all[2]["payload"], json::parse(nested_arrays(510)));
  EXPECT_EQ(all[3], (json{{"id", 3}, {"ok", nullptr}}));
}

TEST_F(BridgeTest, FacilityGetsAPageMessagesInTheOrderSent) {
  // All fifty go out without waiting between them, so a handler call or a reply that overtook
  // another would show up as a wrong number at its index.
  for (int i = 0; i < 50; ++i) bridge.handle(page, json{{"id", i}, {"cmd", "sql|select"}, {"args", {{"n", i}}}}.dump());
  auto replies = recorder->wait_for(50);
  ASSERT_EQ(seen.size(), 50u);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(seen[i]["n"], i);
    EXPECT_EQ(replies[i]["id"], i);
  }
}

TEST_F(BridgeTest, LateReplyToAClosedPageIsDropped) {
  bridge.handle(page, R"({"id":1,"cmd":"sql|select","args":{"hold":true}})");
  // Shows that the handler ran and kept its completion, which is called below after the page is
  // gone.
  ASSERT_TRUE(held);
  pages.close(page);
  held(Reply::success(1));  // must not reach anyone, nor crash
  EXPECT_TRUE(recorder->messages().empty());
  EXPECT_FALSE(pages.deliver(page, "{}"));
}

TEST_F(BridgeTest, AHandlerThatRepliesTwiceIsHeardOnce) {
  // Added after the fixture built the bridge, and still found when the message arrives.
  registry.add("sql|execute", [](host::FacilityCall, host::FacilityDone done) {
    done(Reply::success(1));
    done(Reply::success(2));
  });
  EXPECT_EQ(send(R"({"id":1,"cmd":"sql|execute"})"), (json{{"id", 1}, {"ok", 1}}));
  EXPECT_EQ(recorder->messages().size(), 1u);
}

TEST_F(BridgeTest, AHandlerThatThrowsRejectsTheCall) {
  // The exception must not escape handle; its what() text becomes the error of the reply.
  registry.add("sql|execute", [](host::FacilityCall, host::FacilityDone) { throw std::runtime_error("boom"); });
  EXPECT_EQ(send(R"({"id":1,"cmd":"sql|execute"})"), (json{{"id", 1}, {"err", "boom"}}));
}

// Compares exact texts, since JSON equality would ignore member order. "zeta" is put in before
// "alpha" because a sorting object would swap them. A lone 0xFF byte is not valid UTF-8, and the
// library's default dump throws on it, so reply_text has to cope with it.
TEST(BridgeMessage, ReplyTextKeepsRecordFieldOrderAndSurvivesBadUtf8) {
  nlohmann::ordered_json record;
  record["zeta"] = 1;
  record["alpha"] = 2;
  EXPECT_EQ(host::reply_text(7, Reply::success(record)), R"({"id":7,"ok":{"zeta":1,"alpha":2}})");
  EXPECT_EQ(host::reply_text(7, Reply::failure("no")), R"({"id":7,"err":"no"})");
  EXPECT_NO_THROW(host::reply_text(1, Reply::success(std::string("\xff"))));
  EXPECT_EQ(host::event_text("a", json{{"b", 1}}), R"({"event":"a","payload":{"b":1}})");
}

}  // namespace
}  // namespace quorvane
