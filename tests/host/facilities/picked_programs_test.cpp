// Programs picked in an open dialog stay admitted to spawn after a restart;
// nothing else the page can write (files of the data folder, the remembered
// list itself) admits a program.
#include "harness.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

namespace quorvane::testing {
namespace {
namespace fs = std::filesystem;

class PickedProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(picked, "#!/bin/sh\necho picked\n", true);
    write_file(other, "#!/bin/sh\necho other\n", true);
    write_file(answers, R"([{"kind": "open", "path": ")" + picked.string() + R"("}])");
    ::setenv("QUORVANE_DIALOG_ANSWERS", answers.c_str(), 1);
  }
  void TearDown() override { ::unsetenv("QUORVANE_DIALOG_ANSWERS"); }

  bool spawns(const fs::path& program) {
    return h.call("shell|spawn", {{"program", program.string()}, {"args", {"--version"}}}).ok;
  }
  fs::path list() const { return h.folders().app_data / "picked-programs.json"; }

  FacilityHarness h;
  fs::path picked = h.root() / "opt" / "MySlicer" / "my-slicer";
  fs::path other = h.root() / "opt" / "Other" / "other-slicer";
  fs::path answers = h.root() / "answers.json";
};

TEST_F(PickedProgramsTest, APickedProgramIsAdmittedAfterARestart) {
  EXPECT_FALSE(spawns(picked));
  auto pick = h.call("dialog|open", {{"multiple", false}, {"pick", "slicer"}});
  ASSERT_TRUE(pick.ok) << pick.error;
  EXPECT_TRUE(spawns(picked));

  struct stat st {};
  ASSERT_EQ(::stat(list().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_NE(read_file(list()).find(fs::canonical(picked).string()), std::string::npos);

  h.restart();
  EXPECT_TRUE(spawns(picked));
  EXPECT_FALSE(spawns(other));
}

// Every file on FAT, exFAT or NTFS media carries the exec bit: only a dialog
// that picks a slicer makes its file a program.
TEST_F(PickedProgramsTest, AFilePickedInAnyOtherDialogIsNoProgram) {
  write_file(answers, R"([{"kind": "open", "path": ")" + picked.string() + R"("}, {"kind": "open", "path": ")" +
                          picked.string() + R"("}, {"kind": "open", "path": ")" + picked.string() + R"("}])");
  for (const nlohmann::json& options :
       {nlohmann::json::object(), nlohmann::json{{"multiple", false}, {"filters", nlohmann::json::array()}},
        nlohmann::json{{"pick", "workbook"}}}) {
    ASSERT_TRUE(h.call("dialog|open", options).ok) << options.dump();
    EXPECT_FALSE(spawns(picked)) << options.dump();
  }
  EXPECT_FALSE(fs::exists(list()));
  h.restart();
  EXPECT_FALSE(spawns(picked));
}

TEST_F(PickedProgramsTest, WhatThePageCanWriteAdmitsNothing) {
  ASSERT_TRUE(h.call("dialog|open", {{"pick", "slicer"}}).ok);
  const std::string forged = R"({"programs": [")" + other.string() + R"("]})";
  const std::string refused = "path not allowed on the configured scope: ";
  struct Attempt {
    const char* op;
    nlohmann::json args;
  };
  const fs::path data = h.folders().app_data;
  const fs::path elsewhere = h.folders().app_cache / "moved";
  for (const auto& a : {Attempt{"fs|write_text_file", {{"path", list().string()}, {"contents", forged}}},
                        Attempt{"fs|write_text_file", {{"path", list().string() + ".part"}, {"contents", forged}}},
                        Attempt{"fs|remove", {{"path", list().string()}}},
                        Attempt{"fs|rename", {{"oldPath", data.string()}, {"newPath", elsewhere.string()}}},
                        Attempt{"fs|remove", {{"path", data.string()}, {"options", {{"recursive", true}}}}}}) {
    auto r = h.call(a.op, a.args);
    EXPECT_FALSE(r.ok) << a.op << " " << a.args.dump();
    EXPECT_EQ(r.error.rfind(refused, 0), 0u) << a.op << ": " << r.error;
  }
  // Its own files of the data folder stay the page's to write.
  EXPECT_TRUE(h.call("fs|write_text_file", {{"path", (data / "notes.json").string()}, {"contents", forged}}).ok);

  // A list written by anyone but the host (open permissions) is not read.
  write_file(list(), forged);
  fs::permissions(list(), fs::perms(0644));
  h.restart();
  EXPECT_FALSE(spawns(other));
  EXPECT_FALSE(spawns(picked));  // the damaged list is ignored whole
}

}  // namespace
}  // namespace quorvane::testing
