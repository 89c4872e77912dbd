/*
 * Starts a private dbus-daemon and a Python recorder, sends notifications and checks what the
 * recorder wrote, one JSON value per line. The order of set-up matters: the bus socket must exist,
 * then the bus address goes into the environment, and only then is the recorder spawned, which
 * inherits it. The tests share one output file, so they count its lines before acting and expect
 * exactly one more afterwards.
 */
#include "commands/system/desktop_notification.h"
#include "commands/system/system_commands.h"

#include "support/fake_app.h"
#include "system_fixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <thread>

extern char** environ;

namespace quorvane::system {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

pid_t spawn(const std::vector<std::string>& argv) {
  // The pointers refer to the strings in argv, so argv must stay unchanged until the spawn call
  // returns. The closing null pointer marks the end of the list.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawnp returns an error number, with 0 for success. Any failure becomes -1, which stop()
  // skips.
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  return pid;
}

void stop(pid_t pid) {
  // kill() treats 0 and negative values as groups of processes, and -1 as every process the caller
  // may signal. The static pids start at -1, so without this check a failed set-up would signal
  // far more than its own children.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

bool wait_for(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One last look after the deadline, so a condition that came true during the final 20 ms sleep
  // still counts.
  return ready();
}

// A private session bus with a recording notification service on it. The bus
// address is set for the whole test program once, before libnotify first
// connects, so every test of this suite shares the one bus.
class NotificationBus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new quorvane::testing::TempDir();
    const fs::path config = dir_->path / "bus.conf", socket = dir_->path / "bus";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>unix:path="
                          << socket.string()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                             "<allow own=\"*\"/></policy></busconfig>\n";
    // With --nofork the daemon stays the direct child, so this pid is the one that tear-down can
    // signal and wait for.
    bus_ = spawn({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--nopidfile"});
    ASSERT_GT(bus_, 0) << "dbus-daemon could not be started";
    // The spawn returns before the daemon has set up its socket, so the socket file is the sign to
    // go on.
    ASSERT_TRUE(wait_for([&] { return fs::exists(socket); }, std::chrono::seconds(10)));
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);
    out_ = dir_->path / "notifications.jsonl";
    const fs::path ready = dir_->path / "ready";
    // The child gets a copy of the environment as it is now, so this must come after the bus
    // address is set.
    recorder_ = spawn({"/usr/bin/python3", std::string(QUORVANE_SYSTEM_TEST_DIR) + "/notification_recorder.py",
                       out_.string(), ready.string()});
    ASSERT_GT(recorder_, 0);
    ASSERT_TRUE(wait_for([&] { return fs::exists(ready); }, std::chrono::seconds(20)));
  }
  static void TearDownTestSuite() {
    // The recorder goes first, while its bus still runs. Both are waited for before the folder
    // with the socket and the output file is deleted.
    stop(recorder_);
    stop(bus_);
    delete dir_;
  }

  static std::vector<json> recorded() {
    std::vector<json> out;
    // A file that cannot be opened gives no lines, so the count is 0 if nothing has been written
    // yet.
    std::ifstream in(out_);
    for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
    return out;
  }

  static quorvane::testing::TempDir* dir_;
  static pid_t bus_;
  static pid_t recorder_;
  static fs::path out_;
};

quorvane::testing::TempDir* NotificationBus::dir_ = nullptr;
pid_t NotificationBus::bus_ = -1;
pid_t NotificationBus::recorder_ = -1;
fs::path NotificationBus::out_;

TEST_F(NotificationBus, ServiceReceivesTitleAndBodyAsTheApplication) {
  const std::size_t before = recorded().size();
  // The escaped bytes E2 80 94 are an em dash in UTF-8, so this also checks that text beyond ASCII
  // arrives unchanged.
  ASSERT_EQ(send_desktop_notification("Druk gotowy", "Benchy \xE2\x80\x94 drukarka 2"), std::nullopt);
  auto all = recorded();
  ASSERT_EQ(all.size(), before + 1);
  const json& n = all.back();
  EXPECT_EQ(n["summary"], "Druk gotowy");
  EXPECT_EQ(n["body"], "Benchy \xE2\x80\x94 drukarka 2");
  EXPECT_EQ(n["app_name"], "Quorvane");
  EXPECT_EQ(n["hints"]["desktop-entry"], "com.quorvane.desktop");
  EXPECT_EQ(n["hints"]["suppress-sound"], true);
  EXPECT_TRUE(n["actions"].empty());
  EXPECT_EQ(n["expire_timeout"], -1);  // the service's own short duration
}

TEST_F(NotificationBus, CommandAnswersNullAndTheEmptyTitleIsShownEmpty) {
  Runtime rt(2);
  SharedState state;
  quorvane::testing::FakeApp app{Folders{}};
  CommandContext ctx{app, state, rt};
  const std::size_t before = recorded().size();
  CommandArgs args(json{{"title", ""}, {"body", "tylko tekst"}});
  auto result = quorvane::testing::run_to_end(rt, show_system_notification(ctx, args));
  EXPECT_TRUE(result.is_null());
  // Unlike the direct call above, the command's answer is not taken as proof that the line is
  // already in the file, so this polls for it.
  ASSERT_TRUE(wait_for([&] { return recorded().size() == before + 1; }, std::chrono::seconds(10)));
  EXPECT_EQ(recorded().back()["summary"], "");
  EXPECT_EQ(recorded().back()["body"], "tylko tekst");
}

}  // namespace
}  // namespace quorvane::system
