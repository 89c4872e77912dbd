// Notification, secret store and restart against real desktop services on a
// private session bus that the test process starts for itself.
#include "harness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <thread>

extern char** environ;

namespace quorvane::testing {
namespace {
namespace fs = std::filesystem;

// Starts a child with `argv`, feeding `input` to its stdin; returns its pid.
pid_t start(std::vector<std::string> argv, const std::string& input = "", const fs::path& out = "/dev/null") {
  int in[2];
  if (::pipe(in) != 0) return -1;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addclose(&fa, in[1]);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  posix_spawnp(&pid, args[0], &fa, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  ::close(in[0]);
  (void)::write(in[1], input.data(), input.size());
  ::close(in[1]);
  return pid;
}

bool wait_for(const std::function<bool()>& ready, int ms = 10000) {
  for (int i = 0; i < ms / 50; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// A session bus of this test's own: dbus-daemon on a socket in a temporary folder.
class PrivateBus {
 public:
  explicit PrivateBus(const fs::path& dir) : socket_(dir / "bus") {
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket_.string()).c_str(), 1);
    children_.push_back(
        start({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:path=" + socket_.string()}));
    ready_ = wait_for([&] { return fs::exists(socket_); });
  }
  ~PrivateBus() {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
      ::kill(*it, SIGTERM);
      ::waitpid(*it, nullptr, 0);
    }
  }
  bool ready() const { return ready_; }
  void adopt(pid_t child) { children_.push_back(child); }

 private:
  fs::path socket_;
  std::vector<pid_t> children_;
  bool ready_ = false;
};

TEST(NotificationFacility, ReachesTheNotificationServiceWithTitleAndBody) {
  FacilityHarness h;
  PrivateBus bus(h.root());
  ASSERT_TRUE(bus.ready());
  auto log = h.root() / "notifications.jsonl";
  auto ready = h.root() / "recorder.out";
  bus.adopt(start({QUORVANE_TEST_RECORDER, log.string()}, "", ready));
  ASSERT_TRUE(wait_for([&] { return read_file(ready).find("ready") != std::string::npos; }));

  auto r = h.call("notification|notify", {{"title", "Druk zakończony"}, {"body", "Printer \"MK4\" finished"}});
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_TRUE(wait_for([&] { return !read_file(log).empty(); }));
  auto line = nlohmann::json::parse(read_file(log));
  EXPECT_EQ(line["summary"], "Druk zakończony");
  EXPECT_EQ(line["body"], "Printer \"MK4\" finished");
  EXPECT_EQ(h.call("notification|notify", {{"body", "no title"}}).error, "a notification needs a title");
  EXPECT_EQ(h.call("notification|create_channel").error,
            "notification|create_channel is not supported on this platform");
}

TEST(SecretFacility, SetGetDeleteThroughGnomeKeyring) {
  FacilityHarness h;
  PrivateBus bus(h.root());
  ASSERT_TRUE(bus.ready());
  bus.adopt(start({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, "test-password"));
  // The keyring answers once it owns its name, but a store before it has made
  // the login collection from the piped password asks for a prompt and fails:
  // wait for both.
  const char* data_home = std::getenv("XDG_DATA_HOME");
  const fs::path login = fs::path(data_home != nullptr ? data_home : "") / "keyrings" / "login.keyring";
  ASSERT_TRUE(wait_for([&] { return fs::exists(login) && h.call("secret|get", {{"name", "probe"}}).ok; }, 30000));

  EXPECT_EQ(h.call("secret|get", {{"name", "openai"}}).value, nullptr);
  ASSERT_TRUE(h.call("secret|set", {{"name", "openai"}, {"value", "sk-test-123"}}).ok);
  ASSERT_TRUE(h.call("secret|set", {{"name", "gemini"}, {"value", "AIza-other"}}).ok);
  EXPECT_EQ(h.call("secret|get", {{"name", "openai"}}).value, "sk-test-123");
  ASSERT_TRUE(h.call("secret|set", {{"name", "openai"}, {"value", "sk-replaced"}}).ok);
  EXPECT_EQ(h.call("secret|get", {{"name", "openai"}}).value, "sk-replaced");
  EXPECT_EQ(h.call("secret|delete", {{"name", "openai"}}).value, true);
  EXPECT_EQ(h.call("secret|get", {{"name", "openai"}}).value, nullptr);
  EXPECT_EQ(h.call("secret|get", {{"name", "gemini"}}).value, "AIza-other");
  EXPECT_EQ(h.call("secret|delete", {{"name", "openai"}}).value, false);
  EXPECT_EQ(h.call("secret|set", {{"name", ""}, {"value", "x"}}).error, "secret name must be 1 to 256 characters");
}

TEST(ProcessFacility, RestartStartsTheProgramAgainWithTheSameArguments) {
  FacilityHarness h;
  auto log = h.root() / "restart.log";
  ::setenv("QUORVANE_TEST_RESTART_LOG", log.c_str(), 1);
  pid_t pid = start({QUORVANE_TEST_RESTART_PROBE, "--headless", "--port", "0", "two words"});
  int status = -1;
  ::waitpid(pid, &status, 0);
  ::unsetenv("QUORVANE_TEST_RESTART_LOG");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(read_file(log), "--headless|--port|0|two words|\n--headless|--port|0|two words|\n");
}

TEST(AppAndWindowFacilities, AnswerFromTheConfigurationInHeadlessMode) {
  FacilityHarness h;
  EXPECT_EQ(h.call("app|name").value, "Quorvane");
  EXPECT_EQ(h.call("app|version").value, "2.1.0");
  EXPECT_EQ(h.call("app|identifier").value, "com.quorvane.desktop");
  EXPECT_EQ(h.call("window|inner_size").value, (nlohmann::ordered_json{{"width", 1400}, {"height", 900}}));
  EXPECT_EQ(h.call("window|title").value, "Quorvane - Zarzadzanie Produkcja 3D");
  EXPECT_EQ(h.call("path|resolve_directory", {{"directory", "AppData"}}).value, h.folders().app_data.string());
  EXPECT_FALSE(h.call("path|resolve_directory", {{"directory", "AppData"}, {"path", "../../x"}}).ok);
  EXPECT_EQ(h.call("path|join", {{"paths", {"/a", "b/../c", "d.txt"}}}).value, "/a/c/d.txt");
  EXPECT_EQ(h.call("path|extname", {{"path", "/m/model.3mf"}}).value, "3mf");
  EXPECT_EQ(h.call("menu|new").error, "menu|new is not supported on this platform");
  EXPECT_EQ(h.call("tray|new").error, "tray|new is not supported on this platform");
}

}  // namespace
}  // namespace quorvane::testing
