/*
 * Drives the file operations, and the dialogs that widen their reach, by operation name through
 * the harness, then checks the real files on disk next to the answers. The app data folder can be
 * read and written, the slicer profiles can be read in limited ways, and the outside folder is
 * closed until a dialog picks a path in it. Refusals are mostly compared as whole messages, so
 * their wording is part of what is checked.
 */
#include "harness.h"

#include <gtest/gtest.h>

namespace quorvane::testing {
namespace {
namespace fs = std::filesystem;

class FsFacility : public ::testing::Test {
 protected:
  FacilityHarness h;
  fs::path app() const { return h.folders().app_data; }
  fs::path prusa() const { return h.folders().data / "PrusaSlicer"; }
  fs::path outside() const { return h.root() / "outside"; }
  // Gives each test one profile inside a readable scope and one file outside the scopes; the
  // refusal tests later compare both with these exact contents.
  void SetUp() override {
    write_file(prusa() / "printer" / "MK4.ini", "printer_model = MK4\n");
    write_file(outside() / "secret.txt", "not for the page");
  }
};

TEST_F(FsFacility, TextAndBinaryRoundTripInTheDataFolder) {
  auto p = (app() / "notes.txt").string();
  ASSERT_TRUE(h.call("fs|write_text_file", {{"path", p}, {"contents", "zażółć\n"}}).ok);
  EXPECT_EQ(h.call("fs|read_text_file", {{"path", p}}).value, "zażółć\n");
  ASSERT_TRUE(h.call("fs|write_text_file", {{"path", p}, {"contents", "more"}, {"append", true}}).ok);
  EXPECT_EQ(read_file(p), "zażółć\nmore");

  auto b = (app() / "stl_models" / "a.stl").string();
  ASSERT_TRUE(h.call("fs|mkdir", {{"path", (app() / "stl_models").string()}}).ok);
  // The base64 text carries a zero byte and bytes that are not ASCII, so a write that treated the
  // data as text would show.
  ASSERT_TRUE(h.call("fs|write_file", {{"path", b}, {"data", "AP8Agw=="}}).ok);  // 00 ff 00 83
  // The length 4 is given because the first byte is zero and would otherwise end the string at
  // once.
  EXPECT_EQ(read_file(b), std::string("\x00\xff\x00\x83", 4));
  EXPECT_EQ(h.call("fs|read_file", {{"path", b}}).value, "AP8Agw==");
  // A length reads only the head of the file (a header check of a large database).
  EXPECT_EQ(h.call("fs|read_file", {{"path", b}, {"length", 2}}).value, "AP8=");
  // A length of 0 means no bytes, not the whole file, while one past the end is cut to what is
  // there.
  EXPECT_EQ(h.call("fs|read_file", {{"path", b}, {"length", 0}}).value, "");
  EXPECT_EQ(h.call("fs|read_file", {{"path", b}, {"length", 99}}).value, "AP8Agw==");
  // An offset reads from there on: the tail of a file too large to cross the bridge whole.
  EXPECT_EQ(h.call("fs|read_file", {{"path", b}, {"offset", 2}}).value, "AIM=");
  // Offset 1 and length 2 pick the bytes ff 00 out of 00 ff 00 83.
  EXPECT_EQ(h.call("fs|read_file", {{"path", b}, {"offset", 1}, {"length", 2}}).value, "/wA=");
  // An offset at the end (4) or beyond it (99) gives empty data, not an error.
  EXPECT_EQ(h.call("fs|read_file", {{"path", b}, {"offset", 4}}).value, "");
  EXPECT_EQ(h.call("fs|read_file", {{"path", b}, {"offset", 99}}).value, "");
  // The byte ff cannot occur in UTF-8, so the text read has to refuse the file.
  EXPECT_EQ(h.call("fs|read_text_file", {{"path", b}}).error, "file is not UTF-8 text: " + b);
  EXPECT_EQ(h.call("fs|write_file", {{"path", b}, {"data", "*not base64*"}}).error, "data is not valid base64");

  // Still 4 bytes: the write with bad base64 above did not touch the file.
  EXPECT_EQ(h.call("fs|stat", {{"path", b}}).value["size"], 4);
  EXPECT_EQ(h.call("fs|exists", {{"path", b}}).value, true);
  ASSERT_TRUE(h.call("fs|copy_file", {{"fromPath", b}, {"toPath", b + ".bak"}}).ok);
  ASSERT_TRUE(h.call("fs|rename", {{"oldPath", b + ".bak"}, {"newPath", b + ".old"}}).ok);
  ASSERT_TRUE(h.call("fs|truncate", {{"path", b + ".old"}, {"len", 1}}).ok);
  EXPECT_EQ(read_file(b + ".old"), std::string("\x00", 1));
  auto listing = h.call("fs|read_dir", {{"path", (app() / "stl_models").string()}});
  // Two entries, a.stl and a.stl.old, since the rename took the .bak name away.
  EXPECT_EQ(listing.value.size(), 2u);
  // The folder still holds both files, so this removal has to be recursive.
  ASSERT_TRUE(h.call("fs|remove", {{"path", (app() / "stl_models").string()}, {"recursive", true}}).ok);
  EXPECT_EQ(h.call("fs|exists", {{"path", b}}).value, false);
}

TEST_F(FsFacility, AReadLargerThanTheBoundIsRefusedWithTheLimitAndPartsStillRead) {
  // Sparse: the size without the disk space.
  auto big = app() / "stl_models" / "big.stl";
  fs::create_directories(big.parent_path());
  // Real bytes at the head, so that the four-byte read below has something to compare.
  write_file(big, "solid");
  fs::resize_file(big, 40u * 1024 * 1024);
  const std::string refusal =
      "file is too large to read at once: " + big.string() +
      " holds 41943040 bytes; one read takes at most 32 MiB (33554432 bytes), so read it in parts";
  EXPECT_EQ(h.call("fs|read_file", {{"path", big.string()}}).error, refusal);
  EXPECT_EQ(h.call("fs|read_text_file", {{"path", big.string()}}).error, refusal);
  // One byte over the limit is enough to be refused.
  EXPECT_EQ(h.call("fs|read_file", {{"path", big.string()}, {"length", 32u * 1024 * 1024 + 1}}).error, refusal);
  // Without a length the rest of the file counts: 41943040 - 1 bytes is still over the limit.
  EXPECT_EQ(h.call("fs|read_file", {{"path", big.string()}, {"offset", 1}}).error, refusal);
  // Within the bound, from either end.
  EXPECT_EQ(h.call("fs|read_file", {{"path", big.string()}, {"length", 4}}).value, "c29saQ==");  // "soli"
  // Exactly at the limit: 40 MiB less the 8 MiB offset leaves 33554432 bytes, and base64 turns
  // each started group of 3 into 4 characters, 11184811 * 4 = 44739244.
  EXPECT_EQ(
      h.call("fs|read_file", {{"path", big.string()}, {"offset", 8u * 1024 * 1024}}).value.get<std::string>().size(),
      44739244u);  // 32 MiB in base64
  // The bound is on what one read returns; a copy of the same file is not held to it.
  EXPECT_TRUE(h.call("fs|copy_file", {{"fromPath", big.string()}, {"toPath", big.string() + ".copy"}}).ok);
  EXPECT_EQ(fs::file_size(big.string() + ".copy"), 40u * 1024 * 1024);
}

TEST_F(FsFacility, SlicerProfilesAreReadableButNotWritable) {
  auto ini = (prusa() / "printer" / "MK4.ini").string();
  EXPECT_EQ(h.call("fs|read_text_file", {{"path", ini}}).value, "printer_model = MK4\n");
  EXPECT_TRUE(h.call("fs|read_dir", {{"path", prusa().string()}}).ok);
  EXPECT_TRUE(h.call("fs|exists", {{"path", prusa().string()}}).ok);
  EXPECT_TRUE(h.call("fs|stat", {{"path", ini}}).ok);
  // Reading raw bytes is refused here although reading text is allowed, because the profile scope
  // grants operations one by one. The first element spells out its type so that the others can be
  // plain braces.
  for (auto [op, args] :
       {std::pair<const char*, nlohmann::json>{"fs|write_text_file", {{"path", ini}, {"contents", "x"}}},
        {"fs|remove", {{"path", ini}}},
        {"fs|read_file", {{"path", ini}}},
        {"fs|truncate", {{"path", ini}}}}) {
    EXPECT_EQ(h.call(op, args).error, "path not allowed on the configured scope: " + ini) << op;
  }
  // The refused write, truncate and remove left the profile as SetUp wrote it.
  EXPECT_EQ(read_file(ini), "printer_model = MK4\n");
}

TEST_F(FsFacility, PathsOutsideTheScopesAndEscapesAreRefused) {
  auto secret = (outside() / "secret.txt").string();
  auto via_dotdot = (app() / ".." / ".." / ".." / ".." / "outside" / "secret.txt").string();
  // Proves that the path with its dots really leads to the file, so the refusal below comes from
  // the scope check and not from a missing file.
  ASSERT_TRUE(fs::exists(via_dotdot));
  // One link to a folder inside the writable scope and one link to a file inside the profile
  // scope: both have a path that looks allowed and a target that is not.
  fs::create_symlink(outside(), app() / "link-out");
  fs::create_symlink(outside() / "secret.txt", prusa() / "linked.ini");
  auto via_link = (app() / "link-out" / "secret.txt").string();
  auto via_profile_link = (prusa() / "linked.ini").string();
  for (const auto& p : {secret, via_dotdot, via_link, via_profile_link, std::string("/etc/passwd")}) {
    // The message repeats the path as the caller gave it, not the place it resolves to.
    EXPECT_EQ(h.call("fs|read_text_file", {{"path", p}}).error, "path not allowed on the configured scope: " + p);
  }
  // Writing through a link must not reach its target either.
  EXPECT_FALSE(h.call("fs|write_text_file", {{"path", via_link}, {"contents", "x"}}).ok);
  // The target is inside the scope, but the source is not, and a copy needs both.
  EXPECT_FALSE(h.call("fs|copy_file", {{"fromPath", secret}, {"toPath", (app() / "copy").string()}}).ok);
  EXPECT_EQ(read_file(secret), "not for the page");
  EXPECT_EQ(h.call("fs|read_text_file", {{"path", "relative/x.txt"}}).error, "path must be absolute: relative/x.txt");
  // The link itself lives in the scope: it may be removed, leaving its target alone.
  EXPECT_TRUE(h.call("fs|remove", {{"path", (app() / "link-out").string()}}).ok);
  EXPECT_TRUE(fs::exists(secret));
}

TEST_F(FsFacility, DialogPickedPathOutsideTheScopesIsAdmittedForTheRun) {
  auto backup = outside() / "backup.db";
  write_file(backup, "SQLite format 3");
  auto answers = h.root() / "answers.json";
  // The dialogs take these answers in order, each matched with its kind: first an open, then a
  // save.
  write_file(answers, nlohmann::json::array({{{"kind", "open"}, {"path", backup.string()}},
                                             {{"kind", "save"}, {"path", (outside() / "export.xlsx").string()}}})
                          .dump());
  // The same read succeeds below once the dialog has returned this path, so the pick is what
  // admits it.
  EXPECT_FALSE(h.call("fs|read_file", {{"path", backup.string()}}).ok);
  ::setenv("QUORVANE_DIALOG_ANSWERS", answers.c_str(), 1);
  EXPECT_EQ(h.call("dialog|open", {{"filters", {{{"name", "Backup"}, {"extensions", {"db"}}}}}}).value,
            backup.string());
  EXPECT_EQ(h.call("fs|read_file", {{"path", backup.string()}}).value, "U1FMaXRlIGZvcm1hdCAz");
  auto saved = h.call("dialog|save", {{"defaultPath", "export.xlsx"}});
  // The picked save path names a file that does not exist yet; it is admitted for writing all the
  // same.
  EXPECT_TRUE(h.call("fs|write_file", {{"path", saved.value.get<std::string>()}, {"data", "UEs="}}).ok);
  // The neighbour of a picked file stays out of reach; an empty queue says so.
  EXPECT_FALSE(h.call("fs|read_text_file", {{"path", (outside() / "secret.txt").string()}}).ok);
  EXPECT_EQ(h.call("dialog|open").error, "dialog answer queue is empty: no answer for open");
  ::unsetenv("QUORVANE_DIALOG_ANSWERS");
  // With the variable gone the message changes from an empty queue to no dialog at all.
  EXPECT_EQ(h.call("dialog|open").error,
            "no dialog is available: headless mode has no window and QUORVANE_DIALOG_ANSWERS names no answer file");
}

TEST_F(FsFacility, WatchDeliversChangesAsEvents) {
  auto dir = app() / "watched";
  // The folder has to exist before it can be watched, and the watch has to be running before the
  // file is written.
  fs::create_directories(dir);
  auto w = h.call("fs|watch", {{"paths", {dir.string()}}, {"event", "fs://watch/page-1"}});
  ASSERT_TRUE(w.ok) << w.error;
  write_file(dir / "new.gcode", "G28");
  // Changes arrive on their own time, so the test waits for the first event before it looks at the
  // list.
  ASSERT_TRUE(h.app().wait_for_events(1, std::chrono::seconds(5)));
  auto events = h.app().events_named("fs://watch/page-1");
  ASSERT_FALSE(events.empty());
  // Only the first event is checked, as writing one new file may report more than its creation.
  EXPECT_EQ(events[0].payload["type"], "create");
  EXPECT_EQ(events[0].payload["paths"][0], (dir / "new.gcode").string());
  // The value returned by watch is the id that unwatch takes.
  EXPECT_TRUE(h.call("fs|unwatch", {{"id", w.value}}).ok);
  EXPECT_FALSE(h.call("fs|watch", {{"paths", {outside().string()}}}).ok);
}

}  // namespace
}  // namespace quorvane::testing
