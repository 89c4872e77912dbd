#include "commands/slicer/gcode_watcher.h"
#include "slicer_fixture.h"

#include <gmock/gmock.h>

#include <thread>

namespace quorvane::slicer {
namespace {

using slicer_testing::SlicerCommandTest;
using slicer_testing::TempDir;
using slicer_testing::write_file;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Watcher threads never end, so the application they report to must outlive the test.
testing::FakeApp& lasting_app() { return *new testing::FakeApp(Folders{}); }

// Returns the reported paths in the order of the events, with duplicates kept, so callers can
// count repeated reports.
std::vector<std::string> new_files(const testing::FakeApp& app) {
  std::vector<std::string> out;
  for (const auto& e : app.events_named("slicer://new-file")) out.push_back(e.payload.get<std::string>());
  return out;
}

// Waits until `path` was reported.
bool reported(const testing::FakeApp& app, const fs::path& path, std::chrono::milliseconds within = 5000ms) {
  const auto until = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < until) {
    // Takes a fresh copy on each round because the watcher thread keeps adding events. The
    // comparison is by exact text, so the path must be spelled as the watcher builds it.
    auto files = new_files(app);
    if (std::find(files.begin(), files.end(), path.string()) != files.end()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

TEST(GcodeWatcher, ReportsEachNewModelOrGcodeOnce) {
  TempDir tmp;
  const fs::path dir = tmp.path() / "out";
  // Present before the watcher starts, so it must be missing from the final list.
  write_file(dir / "model.gcode", "old");
  auto& app = lasting_app();
  ASSERT_TRUE(start_directory_watcher(app, dir));
  std::this_thread::sleep_for(200ms);

  write_file(dir / "part.stl", "solid");
  EXPECT_TRUE(reported(app, dir / "part.stl", 4000ms));  // within about 3 s
  write_file(dir / "PART.GCODE", "G1");
  write_file(dir / "box.3mf", "pk");
  write_file(dir / "notes.txt", "x");
  ASSERT_TRUE(reported(app, dir / "box.3mf"));
  std::this_thread::sleep_for(200ms);
  // Deleting a reported file and writing it again under the same name must not produce a second
  // event.
  fs::remove(dir / "part.stl");
  write_file(dir / "part.stl", "again");
  fs::rename(dir / "notes.txt", dir / "notes.gcode");  // a new name is a new entry
  // Written last as a marker: once it is reported, the earlier changes have been in the folder for
  // a listing too. The pause after it leaves time for any surplus event.
  write_file(dir / "z.gcode", "sentinel");
  ASSERT_TRUE(reported(app, dir / "z.gcode"));
  std::this_thread::sleep_for(300ms);
  // An exact list, so duplicates and unwanted files fail as well. The order is left open because
  // files found in one listing may be reported in any order.
  EXPECT_THAT(new_files(app),
              ::testing::UnorderedElementsAre((dir / "part.stl").string(), (dir / "PART.GCODE").string(),
                                              (dir / "box.3mf").string(), (dir / "notes.gcode").string(),
                                              (dir / "z.gcode").string()));
}

TEST(GcodeWatcher, AFolderThatComesBackIsComparedWithWhatWasSeen) {
  TempDir tmp;
  const fs::path dir = tmp.path() / "out";
  fs::create_directories(dir);
  auto& app = lasting_app();
  // Runs the thread function directly to set a 200 ms interval. std::ref is needed because
  // std::thread copies its arguments, and the events must reach this very application.
  std::thread(directory_watcher_thread, std::ref(app), dir, 200ms).detach();
  // The thread takes its first listing when it gets to run, and what is there then counts as
  // seen: a file is new only once a probe written after it has been reported.
  std::size_t before = 0;
  // If probe0 is already there at the first listing, it is never reported and the second runs out;
  // probe1 is then written, and so on. The first report sets `before` above zero and ends the
  // loop.
  for (int i = 0; before == 0; ++i) {
    ASSERT_LT(i, 50) << "the watcher never reported a file";
    const fs::path probe = dir / ("probe" + std::to_string(i) + ".gcode");
    write_file(probe, "p");
    if (reported(app, probe, 1000ms)) before = new_files(app).size();
  }
  write_file(dir / "a.stl", "1");
  ASSERT_TRUE(reported(app, dir / "a.stl"));
  fs::remove_all(dir);
  // Longer than two intervals, so the watcher looks at least once while the folder is missing.
  std::this_thread::sleep_for(500ms);
  // a.stl was reported before the folder vanished, so it stays known although its content is new.
  // Only b.stl may add an event.
  write_file(dir / "a.stl", "2");
  write_file(dir / "b.stl", "3");
  ASSERT_TRUE(reported(app, dir / "b.stl"));
  std::this_thread::sleep_for(400ms);
  const auto files = new_files(app);
  // Leaves out the probe reports counted in `before`. The a.stl entry left here is the one from
  // before the removal.
  EXPECT_EQ(std::vector<std::string>(files.begin() + static_cast<std::ptrdiff_t>(before), files.end()),
            (std::vector<std::string>{(dir / "a.stl").string(), (dir / "b.stl").string()}));
}

TEST(GcodeWatcher, KindIsTheTextAfterTheLastDotOfTheWholePath) {
  // Upper and lower case are treated alike. For "/o/prints.stl/readme" the text after the last dot
  // is "stl/readme", which matches no kind, so a dot in a folder name does not make a file count.
  const std::vector<std::pair<std::string, bool>> cases{
      {"/o/part.stl", true},           {"/o/PART.GCODE", true}, {"/o/x.3MF", true},         {"/o/notes.txt", false},
      {"/o/prints.stl/readme", false}, {"/o/noext", false},     {"/o/part.stl.tmp", false}, {"/o/a.gcode", true},
  };
  for (const auto& [path, want] : cases) EXPECT_EQ(is_reported_kind(path), want) << path;
}

// Adds nothing to the fixture; TEST_F takes the suite name from the class, so this gives the
// command tests a suite of their own.
class WatchCommand : public SlicerCommandTest {};

TEST_F(WatchCommand, ASecondWatchOfTheSameFolderStartsNoSecondWatcher) {
  auto& lasting = lasting_app();
  // The fixture's call() would hand the watcher the fixture's own application, which dies with the
  // test. These tests therefore dispatch by hand with a lasting one.
  CommandContext lasting_ctx{lasting, state, runtime};
  const fs::path dir = tmp.path() / "watched";
  fs::create_directories(dir);
  // Three spellings of one folder: plain, with a slash at the end and with "/." added. Each
  // request is answered with success and null, whether or not it starts a watcher.
  for (const std::string& spelling : {dir.string(), dir.string() + "/", (dir / ".").string()}) {
    auto promise = std::make_shared<std::promise<Reply>>();
    auto future = promise->get_future();
    Invocation inv{"watch_gcode_directory", nlohmann::json{{"directory", spelling}},
                   [promise](Reply r) { promise->set_value(std::move(r)); }};
    ASSERT_TRUE(dispatch_command(inv, lasting_ctx));
    Reply r = future.get();
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.value.is_null());
  }
  std::this_thread::sleep_for(200ms);
  write_file(dir / "one.gcode", "G1");
  ASSERT_TRUE(reported(lasting, dir / "one.gcode"));
  // Gives a second watcher, if there were one, time to send its own event for the same file, which
  // would raise the count to 2.
  std::this_thread::sleep_for(1000ms);
  EXPECT_EQ(new_files(lasting).size(), 1u);
}

TEST_F(WatchCommand, AFileSavedTheMomentTheCommandAnswersIsReported) {
  auto& lasting = lasting_app();
  CommandContext lasting_ctx{lasting, state, runtime};
  // Several folders, each written to at once: a first listing taken after the answer would swallow some.
  std::vector<fs::path> saved;
  for (int i = 0; i < 12; ++i) {
    const fs::path dir = tmp.path() / ("at-once-" + std::to_string(i));
    fs::create_directories(dir);
    auto promise = std::make_shared<std::promise<Reply>>();
    auto future = promise->get_future();
    Invocation inv{"watch_gcode_directory", nlohmann::json{{"directory", dir.string()}},
                   [promise](Reply r) { promise->set_value(std::move(r)); }};
    ASSERT_TRUE(dispatch_command(inv, lasting_ctx));
    Reply r = future.get();
    ASSERT_TRUE(r.ok) << r.error;
    write_file(dir / "first.gcode", "G1");
    saved.push_back(dir / "first.gcode");
  }
  // Waiting starts only after the last folder has been written to, so the writes follow their
  // answers without a pause.
  for (const auto& path : saved) EXPECT_TRUE(reported(lasting, path)) << path;
}

TEST_F(WatchCommand, PathsThatAreNotFoldersAreRefused) {
  write_file(tmp.path() / "file.gcode", "");
  // A missing path, a regular file and an empty text get the same message followed by the path as
  // given. No watcher starts for a refused path, so the fixture's short-lived application is
  // enough here.
  for (const std::string& path :
       {(tmp.path() / "missing").string(), (tmp.path() / "file.gcode").string(), std::string()}) {
    Reply r = call("watch_gcode_directory", {{"directory", path}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "Directory does not exist: " + path);
  }
}

}  // namespace
}  // namespace quorvane::slicer
