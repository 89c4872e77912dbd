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
#include <fstream>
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

// One session bus of this test process's own: dbus-daemon on a socket in a
// temporary folder, for as long as the process runs. The desktop libraries
// keep the first session-bus connection they make for the life of the
// process, so a bus for each test would leave a later test of the same run
// talking to a bus that is gone. It starts no service by itself: the
// machine's session bus would start a keyring daemon of its own (without the
// test's password) for a call that comes before the test's daemon owns its
// name, and that daemon could take the name and refuse every store.
class PrivateBus {
 public:
  static PrivateBus& shared() {
    static PrivateBus bus;
    return bus;
  }
  bool ready() const { return ready_; }
  const fs::path& dir() const { return dir_; }

 private:
  PrivateBus() {
    char tmpl[] = "/tmp/quorvane-bus-XXXXXX";
    if (::mkdtemp(tmpl) == nullptr) return;
    dir_ = tmpl;
    const fs::path socket = dir_ / "bus", config = dir_ / "bus.conf";
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket.string()).c_str(), 1);
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>unix:path=" +
                                 socket.string() +
                                 "</listen><auth>EXTERNAL</auth>"
                                 "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                 "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
    daemon_ = start({"dbus-daemon", "--config-file=" + config.string(), "--nofork", "--nopidfile"});
    ready_ = daemon_ > 0 && wait_for([&] { return fs::exists(socket); });
  }
  ~PrivateBus() {
    if (daemon_ > 0) {
      ::kill(daemon_, SIGTERM);
      ::waitpid(daemon_, nullptr, 0);
    }
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }
  fs::path dir_;
  pid_t daemon_ = -1;
  bool ready_ = false;
};

// The services a test starts on the bus, stopped when the test ends.
class Services {
 public:
  ~Services() {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
      ::kill(*it, SIGTERM);
      ::waitpid(*it, nullptr, 0);
    }
  }
  void adopt(pid_t child) { children_.push_back(child); }

 private:
  std::vector<pid_t> children_;
};

TEST(NotificationFacility, ReachesTheNotificationServiceWithTitleAndBody) {
  FacilityHarness h;
  ASSERT_TRUE(PrivateBus::shared().ready());
  Services services;
  auto log = h.root() / "notifications.jsonl";
  auto ready = h.root() / "recorder.out";
  services.adopt(start({QUORVANE_TEST_RECORDER, log.string()}, "", ready));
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
  ASSERT_TRUE(PrivateBus::shared().ready());
  Services services;
  services.adopt(start({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, "test-password"));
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
