/*
 * Checks the command table and the dispatcher in front of it: which names exist, where each one
 * runs, how arguments are read and what error text a bad one gives. Most tests go through the
 * fixture's call(), which turns the reply callback into a blocking wait, so inline and task
 * commands are checked the same way. Other tests read command_table() and find_command() directly,
 * and one builds its own Invocation to see when and where the reply comes. A false return from
 * dispatch_command means an unknown name; bad arguments come back as a reply that is not ok.
 */
#include "lib/dispatch/command_table.h"
#include "lib/dispatch/dispatcher.h"
#include "support/fake_app.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

namespace quorvane {
namespace {

using nlohmann::json;

// GoogleTest builds a new fixture for each test, so state and runtime start afresh and nothing a
// command leaves in them reaches the next test.
class DispatcherTest : public ::testing::Test {
 protected:
  testing::FakeApp app;
  SharedState state;
  Runtime runtime{2};
  // Built from the three members above. Members are initialised in declaration order, so this one
  // must stay below them.
  CommandContext ctx{app, state, runtime};

  // Dispatches and waits for the reply; nullopt when the name was not handled.
  std::optional<Reply> call(const std::string& name,
                            std::variant<json, std::vector<std::uint8_t>> payload = json::object()) {
    // The callback holds its own share of the promise. get() can wake while set_value is still
    // finishing on a runtime thread, and this share keeps the promise alive until that call is
    // done.
    auto promise = std::make_shared<std::promise<Reply>>();
    auto future = promise->get_future();
    Invocation inv{name, std::move(payload), [promise](Reply r) { promise->set_value(std::move(r)); }};
    // Must return before the future is touched: inv still holds the promise here, so get() would
    // wait for good on a name that gets no reply.
    if (!dispatch_command(inv, ctx)) return std::nullopt;
    // Waits without a time limit, so a command that does not reply hangs the test. A second reply
    // would make set_value throw, as a promise takes one value.
    return future.get();
  }
};

TEST_F(DispatcherTest, TableHoldsThe35NamesWithInlineFive) {
  // Must be a view of the table and not a copy: the check below compares the address of each entry
  // with the pointer that find_command returns.
  auto t = command_table();
  ASSERT_EQ(t.size(), 35u);
  std::set<std::string_view> inline_names;
  for (const auto& e : t) {
    // The bounds are exact: ebay_post has 9 characters and validate_accounting_connection has 30.
    // A shorter or longer new command needs them changed.
    EXPECT_GE(e.name.size(), 9u);
    EXPECT_LE(e.name.size(), 30u);
    // Comparing addresses also catches a name entered twice, since the lookup can return just one
    // of the two entries.
    EXPECT_EQ(find_command(e.name), &e);
    if (e.runs == RunsOn::Inline) inline_names.insert(e.name);
  }
  EXPECT_EQ(inline_names, (std::set<std::string_view>{"get_env_var", "get_env_vars", "get_api_port",
                                                      "check_path_exists", "find_slicer_installations"}));
}

TEST_F(DispatcherTest, NamesThatAreNotCommandsAreNotHandled) {
  // The first three fall outside the 9 to 30 range of lengths: 0, 8 and 31 characters. The others
  // have a length that occurs or could occur in the table, and fail on letter case, a trailing
  // space or a foreign character.
  for (const char* name : {"", "get_port", "a234567890123456789012345678901", "Get_env_var", "GET_API_PORT",
                           "get_api_port ", "sql|select"}) {
    EXPECT_FALSE(call(name).has_value()) << name;
  }
  EXPECT_EQ(command_not_found_text("nope"), "Command nope not found");
}

struct ArgCase {
  std::string command;
  json args;
  std::string expected_error;  // empty: the arguments are accepted
};

// Each case has one wrong argument and expects the full text. 70000 is a whole number but exceeds
// the u16 limit of 65535, so it is an invalid value, while the string "5" is an invalid type. A
// fault inside a list or map, such as the 1 in names, is reported under the key of the whole
// argument.
TEST_F(DispatcherTest, ArgumentErrorsAsATable) {
  const std::vector<ArgCase> cases = {
      {"slice_model",
       {{"slicerBinary", "a"}, {"profilePath", "b"}, {"stlPath", "c"}},
       "command slice_model missing required key outputPath"},
      {"start_printer_polling",
       {{"printerId", "p"}, {"protocol", "moonraker"}, {"baseUrl", "u"}, {"intervalSecs", "5"}},
       "invalid args `intervalSecs` for command `start_printer_polling`: invalid type: string \"5\", expected u64"},
      {"start_customer_portal",
       {{"port", 70000}},
       "invalid args `port` for command `start_customer_portal`: invalid value: integer `70000`, expected u16"},
      {"start_printer_polling",
       {{"printerId", "p"}, {"protocol", "m"}, {"baseUrl", "u"}, {"intervalSecs", -1}},
       "invalid args `intervalSecs` for command `start_printer_polling`: invalid value: integer `-1`, expected u64"},
      {"get_env_var",
       {{"name", 5}},
       "invalid args `name` for command `get_env_var`: invalid type: integer `5`, expected a string"},
      {"get_env_vars",
       {{"names", json::array({"A", 1})}},
       "invalid args `names` for command `get_env_vars`: invalid type: integer `1`, expected a string"},
      {"get_env_var", json::object(), "command get_env_var missing required key name"},
      {"set_portal_branding",
       {{"branding", {{"logo_url", "x"}}}},
       "invalid args `branding` for command `set_portal_branding`: missing field `company_name`"},
      {"marketplace_request",
       {{"platform", "ebay"}, {"method", "GET"}, {"url", "u"}, {"headers", {{"A", 1}}}},
       "invalid args `headers` for command `marketplace_request`: invalid type: integer `1`, expected a string"},
  };
  for (const auto& c : cases) {
    auto r = call(c.command, c.args);
    // The name is known, so the dispatch counts as handled even though the arguments are refused;
    // the refusal is in the reply.
    ASSERT_TRUE(r.has_value()) << c.command;
    EXPECT_FALSE(r->ok) << c.command;
    EXPECT_EQ(r->error, c.expected_error);
  }
}

TEST_F(DispatcherTest, OptionalKeysAbsentOrNullAndExtraKeysAreAccepted) {
  // Past argument reading, a command not built here refuses with its own text,
  // never with an argument error.
  for (const json& args :
       {json{{"printerId", "p"}, {"protocol", "m"}, {"baseUrl", "u"}},
        json{{"printerId", "p"}, {"protocol", "m"}, {"baseUrl", "u"}, {"intervalSecs", nullptr}},
        json{{"printerId", "p"}, {"protocol", "m"}, {"baseUrl", "u"}, {"intervalSecs", 5}, {"x", 1}}}) {
    auto r = call("start_printer_polling", args);
    ASSERT_TRUE(r.has_value());
    // Either outcome passes, as long as a refusal is not about arguments. The three sets differ in
    // intervalSecs, which is absent, null and then 5, the last with an unknown key x beside it.
    if (!r->ok) {
      EXPECT_EQ(r->error.find("invalid args"), std::string::npos) << r->error;
      EXPECT_EQ(r->error.find("missing required key"), std::string::npos) << r->error;
    }
  }
}

TEST_F(DispatcherTest, BytesPayloadNamesTheFirstKey) {
  // Raw bytes have no keys to look up, so reading stops at the first key the command declares,
  // here name. get_api_port declares none, so the same kind of payload does it no harm.
  auto r = call("get_env_var", std::vector<std::uint8_t>{1, 2, 3});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->error, "command get_env_var expected a value for key name but the IPC call used a bytes payload");
  // A command without keys does not care.
  auto port = call("get_api_port", std::vector<std::uint8_t>{1});
  ASSERT_TRUE(port);
  EXPECT_TRUE(port->ok);
}

TEST_F(DispatcherTest, InlineQueries) {
  // These calls change the environment of the whole test process and are not undone, so the names
  // carry a prefix of their own. The commands must read the environment when called, since the
  // fixture already exists by now.
  setenv("QUORVANE_TEST_SET", "value", 1);
  setenv("QUORVANE_TEST_EMPTY", "", 1);
  unsetenv("QUORVANE_TEST_UNSET");
  // These two bytes are not valid UTF-8. nlohmann::json throws when it serialises such a string,
  // so the command is expected to answer null, the same as for an unset variable.
  setenv("QUORVANE_TEST_BAD_UTF8", "\xff\xfe", 1);

  EXPECT_EQ(call("get_api_port")->value, 47321);
  EXPECT_EQ(call("get_api_port", json{{"x", 1}})->value, 47321);
  EXPECT_EQ(call("get_env_var", json{{"name", "QUORVANE_TEST_SET"}})->value, "value");
  // A variable that is set but empty gives an empty string, which keeps it apart from an unset
  // one, which gives null.
  EXPECT_EQ(call("get_env_var", json{{"name", "QUORVANE_TEST_EMPTY"}})->value, "");
  EXPECT_TRUE(call("get_env_var", json{{"name", "QUORVANE_TEST_UNSET"}})->value.is_null());
  EXPECT_TRUE(call("get_env_var", json{{"name", ""}})->value.is_null());
  EXPECT_TRUE(call("get_env_var", json{{"name", "QUORVANE_TEST_BAD_UTF8"}})->value.is_null());

  // Three names give one entry: the unset one is left out instead of being listed as null, and the
  // repeated one falls on the same object key.
  auto vars = call("get_env_vars", json{{"names", {"QUORVANE_TEST_SET", "QUORVANE_TEST_UNSET", "QUORVANE_TEST_SET"}}});
  EXPECT_EQ(vars->value, (json{{"QUORVANE_TEST_SET", "value"}}));
  EXPECT_EQ(call("get_env_vars", json{{"names", json::array()}})->value, json::object());

  auto dir = std::filesystem::temp_directory_path() / "quorvane-path-test";
  std::filesystem::create_directories(dir);
  // The temporary stream is destroyed at the end of this statement, so the file is written and
  // closed before the command looks for it.
  std::ofstream(dir / "file") << "x";
  // A run that was cut short can leave the link behind, and create_symlink throws if the name is
  // taken. remove takes away the link itself and does not follow it.
  std::filesystem::remove(dir / "dangling");
  std::filesystem::create_symlink(dir / "missing-target", dir / "dangling");
  EXPECT_EQ(call("check_path_exists", json{{"path", (dir / "file").string()}})->value, true);
  EXPECT_EQ(call("check_path_exists", json{{"path", dir.string()}})->value, true);
  EXPECT_EQ(call("check_path_exists", json{{"path", ""}})->value, false);
  // The link exists but its target does not. The answer is false because the check follows links,
  // as std::filesystem::exists does.
  EXPECT_EQ(call("check_path_exists", json{{"path", (dir / "dangling").string()}})->value, false);
  std::filesystem::remove_all(dir);
}

// Every command by name: how it runs and the first key it requires (none for
// the commands without keys, which are not run here: some reach the network).
TEST_F(DispatcherTest, EveryNameRunsWhereItShouldAndReadsItsFirstKey) {
  struct Named {
    const char* name;
    RunsOn runs;
    // An empty string, not a null pointer, marks a command without keys; the loop below tests the
    // first character.
    const char* first_key;
  };
  const std::vector<Named> all = {
      {"scan_lan_printers", RunsOn::Task, ""},
      {"poll_printer_once", RunsOn::Task, "printerId"},
      {"start_printer_polling", RunsOn::Task, "printerId"},
      {"stop_printer_polling", RunsOn::Task, "printerId"},
      {"stop_all_printer_polling", RunsOn::Task, ""},
      {"connect_bambu_mqtt", RunsOn::Task, "printerId"},
      {"disconnect_bambu_mqtt", RunsOn::Task, "printerId"},
      {"find_slicer_installations", RunsOn::Inline, ""},
      {"scan_slicer_printers", RunsOn::Task, ""},
      {"launch_slicer", RunsOn::Task, "executablePath"},
      {"get_slicer_version", RunsOn::Task, "slicerBinary"},
      {"slice_model", RunsOn::Task, "slicerBinary"},
      {"watch_gcode_directory", RunsOn::Task, "directory"},
      {"start_customer_portal", RunsOn::Task, "port"},
      {"stop_customer_portal", RunsOn::Task, ""},
      {"register_portal_session", RunsOn::Task, "customerEmail"},
      {"revoke_portal_session", RunsOn::Task, "token"},
      {"set_portal_branding", RunsOn::Task, "branding"},
      {"validate_accounting_connection", RunsOn::Task, "platform"},
      {"export_invoice_to_platform", RunsOn::Task, "platform"},
      {"allegro_post", RunsOn::Task, "url"},
      {"ebay_post", RunsOn::Task, "url"},
      {"etsy_post", RunsOn::Task, "url"},
      {"marketplace_request", RunsOn::Task, "platform"},
      {"sync_marketplace", RunsOn::Task, "platform"},
      {"generate_shipping_label", RunsOn::Task, "orderId"},
      {"generate_shipping_label_real", RunsOn::Task, "args"},
      {"check_for_update", RunsOn::Task, ""},
      {"download_update", RunsOn::Task, "url"},
      {"rollback_update", RunsOn::Task, "currentPath"},
      {"show_system_notification", RunsOn::Task, "title"},
      {"get_env_var", RunsOn::Inline, "name"},
      {"get_env_vars", RunsOn::Inline, "names"},
      {"check_path_exists", RunsOn::Inline, "path"},
      {"get_api_port", RunsOn::Inline, ""},
  };
  // Equal sizes, together with finding each name below, mean that neither list has a name the
  // other lacks, as long as none is listed twice here. A new command therefore needs a row above.
  ASSERT_EQ(all.size(), command_table().size());
  for (const auto& n : all) {
    const CommandEntry* e = find_command(n.name);
    ASSERT_NE(e, nullptr) << n.name;
    EXPECT_EQ(e->runs, n.runs) << n.name;
    if (*n.first_key == '\0') {
      EXPECT_TRUE(e->args.empty()) << n.name;
      continue;
    }
    ASSERT_FALSE(e->args.empty()) << n.name;
    EXPECT_EQ(e->args.front().key, n.first_key) << n.name;
    // The empty object stops each command at its first required key, so the loop can go through
    // commands such as download_update without doing their work. It also means that a required key
    // must come first in args.
    auto r = call(n.name, json::object());
    ASSERT_TRUE(r.has_value()) << n.name;
    EXPECT_EQ(r->error, std::string("command ") + n.name + " missing required key " + n.first_key);
  }
}

// Inline commands answer before the dispatcher returns, on the calling thread.
TEST_F(DispatcherTest, InlineCommandsReplyInsideTheDispatch) {
  bool replied = false;
  std::thread::id where;
  // Goes round call() on purpose, as its wait would hide a late reply. Plain variables are enough
  // because the callback is expected on this very thread.
  Invocation inv{"get_api_port", json::object(), [&](Reply r) {
                   replied = r.ok && r.value == 47321;
                   where = std::this_thread::get_id();
                 }};
  ASSERT_TRUE(dispatch_command(inv, ctx));
  EXPECT_TRUE(replied);
  // A default thread id stands for no thread, so this also fails if the callback did not run.
  EXPECT_EQ(where, std::this_thread::get_id());
}

// Names are matched only within their length group: near misses of every length fail.
TEST_F(DispatcherTest, NearMissesOfEveryNameAreNotFound) {
  for (const auto& e : command_table()) {
    std::string name(e.name);
    std::string changed = name;
    // The replacement always differs from the last letter: x becomes y, and anything else becomes
    // x. The length stays the same, so the lookup has to compare the text.
    changed.back() = changed.back() == 'x' ? 'y' : 'x';
    EXPECT_EQ(find_command(changed), nullptr) << changed;
    // The underscore matters: an added s would turn get_env_var into get_env_vars, which is a
    // command. No name in the table ends in an underscore.
    EXPECT_EQ(find_command(name + "_"), nullptr) << name;
    EXPECT_EQ(find_command(name.substr(1)), nullptr) << name;
  }
}

}  // namespace
}  // namespace quorvane
