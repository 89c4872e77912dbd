/*
 * Tests the search for installed slicer programs against folder trees built in temporary
 * directories, with a DetectionEnv pointing the search at them. The tree tests compare what
 * locate_slicer_executables returns, including order, merging of duplicates and depth limits.
 * Smaller tests cover the shortcut walk and the name lookup on their own, and the last one goes
 * through the command to check the shape of its reply.
 */
#include "commands/slicer/known_slicers.h"
#include "commands/slicer/slicer_detection.h"
#include "slicer_fixture.h"

#include <gmock/gmock.h>

namespace quorvane::slicer {
namespace {

using slicer_testing::TempDir;
using slicer_testing::write_file;
namespace fs = std::filesystem;

// A fake computer: system folders below root/, a home, PATH holding bin/.
class DetectionTree : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, and the three paths below are built
  // from tmp, so it has to stay first.
  TempDir tmp;
  fs::path root = tmp.path() / "root";
  fs::path home = tmp.path() / "home";
  fs::path bin = tmp.path() / "bin";

  // Returns a fresh value on each call, so a test can blank out fields without affecting the tree.
  DetectionEnv env() const {
    DetectionEnv e;
    e.root = root;
    e.home = home;
    e.local_data = home / ".local/share";
    e.path_dirs = {bin};
    e.user = "tester";
    return e;
  }
  void program(const fs::path& p) { write_file(p, "#!/bin/sh\n", true); }

  // Builds the tree anew for each test. Entries that must be found stand next to ones that must
  // not, and a change here usually needs a matching change in the expected list of the first test.
  void SetUp() override {
    program(bin / "prusa-slicer");
    program(root / "opt/OrcaSlicer/orca-slicer");
    program(root / "opt/PrusaSlicer/orca-slicer");  // named by its file, not its folder
    program(root / "var/lib/flatpak/exports/bin/com.bambulab.BambuStudio");
    program(home / "Applications/OrcaSlicer_Linux_V2.1.AppImage");
    program(home / "Software/Ultimaker Cura/cura");
    program(home / "Software/UltiMaker Cura/cura");  // differs only in case: the same installation
    // The first Exec hides the program behind env, a variable assignment and quotes. The action
    // group adds a program that does not exist, which must give no record, and an AppImage, which
    // must give one.
    write_file(home / ".local/share/applications/sub/orca.desktop",
               "[Desktop Entry]\nName=Orca\nExec=env GDK_BACKEND=x11 \"" +
                   (root / "opt/OrcaSlicer/orca-slicer").string() +
                   "\" %U\n[Desktop Action viewer]\nExec=" + (root / "opt/deleted/prusa-slicer").string() +
                   " --gcodeviewer\nExec=" + (home / "Applications/OrcaSlicer_Linux_V2.1.AppImage").string() + "\n");
    // Exec holds a bare name, so it has to be looked up in path_dirs, where it leads to
    // bin/prusa-slicer.
    write_file(root / "usr/share/applications/PrusaSlicer.desktop", "[Desktop Entry]\nExec=prusa-slicer %F\n");
    write_file(root / "usr/share/applications/gone.desktop", "[Desktop Entry]\nExec=/nonexistent/bambu-studio\n");

    // The folder below media carries the user name set in env().
    const fs::path usb = root / "media/tester/USB";
    program(usb / "Tools/a/b/c/d/prusa-slicer");  // depth 4 below "tools"
    const fs::path disk = root / "mnt/disk";
    // Depth counts the folders below the top one: a, b and c make 3, and the d in the next line
    // makes 4, which an ordinary folder name does not allow.
    program(disk / "Games/a/b/c/bambu-studio");          // depth 3: found
    program(disk / "Games/a/b/c/d/BambuStudio");         // one level too deep
    program(disk / "MyOrcaBuilds/a/b/c/d/orca-slicer");  // "orca" in the name: depth 4
    // This program sits only one folder deep, well within the limit, so its absence from the
    // results must come from the name of the top folder. The same goes for the two entries after
    // it.
    program(disk / "Windows/a/cura");
    program(disk / ".git/prusa-slicer");
    program(disk / "$Recycle.Bin/x/prusa-slicer");
    program(disk / "prusa-slicer");  // files directly on a volume are never examined
  }

  std::string p(const fs::path& x) const { return x.string(); }
};

TEST_F(DetectionTree, FindsEachKindInPhaseOrderAndMergesDuplicates) {
  const fs::path user_entry = home / ".local/share/applications/sub/orca.desktop";
  const fs::path system_entry = root / "usr/share/applications/PrusaSlicer.desktop";
  // The whole list is compared, so order matters: shortcuts, then base folders, then volumes. A
  // program reachable in several ways keeps its first source, which is why opt/OrcaSlicer appears
  // under StartMenu and not again under BaseDir.
  const std::vector<SlicerInstallation> expected{
      {"OrcaSlicer", p(root / "opt/OrcaSlicer/orca-slicer"), "StartMenu:" + p(user_entry)},
      {"OrcaSlicer", p(home / "Applications/OrcaSlicer_Linux_V2.1.AppImage"), "StartMenu:" + p(user_entry)},
      {"PrusaSlicer", p(bin / "prusa-slicer"), "StartMenu:" + p(system_entry)},
      {"OrcaSlicer", p(root / "opt/PrusaSlicer/orca-slicer"), "BaseDir:" + p(root / "opt/PrusaSlicer")},
      {"BambuStudio", p(root / "var/lib/flatpak/exports/bin/com.bambulab.BambuStudio"),
       "BaseDir:" + p(root / "var/lib/flatpak/exports/bin")},
      {"Cura", p(home / "Software/Ultimaker Cura/cura"), "BaseDir:" + p(home / "Software/Ultimaker Cura")},
      {"PrusaSlicer", p(root / "media/tester/USB/Tools/a/b/c/d/prusa-slicer"),
       "DriveRoot:" + p(root / "media/tester/USB")},
      {"BambuStudio", p(root / "mnt/disk/Games/a/b/c/bambu-studio"), "DriveRoot:" + p(root / "mnt/disk")},
      {"OrcaSlicer", p(root / "mnt/disk/MyOrcaBuilds/a/b/c/d/orca-slicer"), "DriveRoot:" + p(root / "mnt/disk")},
  };
  EXPECT_EQ(locate_slicer_executables(env()), expected);
}

TEST_F(DetectionTree, WithoutAHomeTheUserFoldersAreSkippedAndTheRestStillRuns) {
  DetectionEnv e = env();
  // With both fields empty, the shortcut in the home folder is out of reach too, and so is the
  // AppImage it names. The last two checks show that PATH and the mounted volumes are still
  // searched.
  e.home.clear();
  e.local_data.clear();
  std::vector<std::string> paths;
  for (const auto& f : locate_slicer_executables(e)) paths.push_back(f.exe_path);
  EXPECT_THAT(paths, ::testing::Not(::testing::Contains(::testing::HasSubstr("Ultimaker Cura"))));
  EXPECT_THAT(paths, ::testing::Not(::testing::Contains(::testing::HasSubstr(".AppImage"))));
  EXPECT_THAT(paths, ::testing::Contains(p(bin / "prusa-slicer")));
  EXPECT_THAT(paths, ::testing::Contains(p(root / "mnt/disk/Games/a/b/c/bambu-studio")));
}

TEST(SlicerDetection, AnEmptyComputerAnswersAnEmptyList) {
  TempDir tmp;
  DetectionEnv e;
  // The root exists but is empty, and the home folder is never created, so missing folders must
  // count as empty and not as errors.
  e.root = tmp.path();
  e.home = tmp.path() / "home";
  e.local_data = e.home / ".local/share";
  EXPECT_TRUE(locate_slicer_executables(e).empty());
}

TEST(SlicerDetection, OneRecordPerRealFileHoweverManyNamesLeadToIt) {
  TempDir tmp;
  const fs::path root = tmp.path() / "root";
  write_file(root / "usr/bin/prusa-slicer", "#!/bin/sh\n", true);
  write_file(root / "usr/bin/orca-slicer", "#!/bin/sh\n", true);
  // The relative target resolves from the folder that holds the link, so root/bin leads to
  // root/usr/bin.
  fs::create_directory_symlink("usr/bin", root / "bin");  // a merged /usr
  fs::create_directories(root / "usr/local/bin");
  fs::create_symlink(root / "usr/bin/orca-slicer", root / "usr/local/bin/orca-slicer");
  write_file(root / "opt/PrusaSlicer/prusa-slicer", "#!/bin/sh\n", true);  // another copy: its own record
  DetectionEnv e;
  e.root = root;
  // Both entries reach the same files. The linked one comes first, and the expected paths keep
  // that spelling, root/bin, although the real files lie in usr/bin.
  e.path_dirs = {root / "bin", root / "usr/bin"};
  std::vector<std::string> paths;
  for (const auto& f : locate_slicer_executables(e)) paths.push_back(f.exe_path);
  EXPECT_THAT(paths, ::testing::ElementsAre((root / "bin/prusa-slicer").string(), (root / "bin/orca-slicer").string(),
                                            (root / "opt/PrusaSlicer/prusa-slicer").string()));
}

TEST(SlicerDetection, ShortcutWalkStopsAfterFiveLevelsAndMatchesTheExtensionInAnyCase) {
  TempDir tmp;
  write_file(tmp.path() / "a.desktop", "");
  write_file(tmp.path() / "B.DESKTOP", "");
  write_file(tmp.path() / "notes.txt", "");
  write_file(tmp.path() / "1/2/3/4/deep.desktop", "");      // fifth level: found
  write_file(tmp.path() / "1/2/3/4/5/deeper.desktop", "");  // sixth level: not
  std::vector<fs::path> found;
  // The starting folder counts as level one, so 1/2/3/4 is the fifth level and 1/2/3/4/5 the
  // sixth.
  collect_shortcut_files(tmp.path(), 5, found);
  std::vector<std::string> names;
  for (const auto& f : found) names.push_back(f.filename().string());
  // Compared without regard to order, since a directory listing guarantees none.
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("a.desktop", "B.DESKTOP", "deep.desktop"));
}

TEST(SlicerNameLookup, MatchesProgramNamesInAnyCaseAndAppImagesByPrefix) {
  const SlicerNameLookup lookup;
  // The entries without a result mark the limits: a known program name followed by .exe does not
  // match, and a known prefix counts for an AppImage but not for a .zip.
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
      {"prusa-slicer", "PrusaSlicer"},
      {"PRUSA-SLICER", "PrusaSlicer"},
      {"io.github.softfever.OrcaSlicer", "OrcaSlicer"},
      {"UltiMaker-Cura", "Cura"},
      {"PrusaSlicer-2.8.1+linux-x64-GTK3.AppImage", "PrusaSlicer"},
      {"Bambu_Studio_linux_ubuntu_v01.09.AppImage", "BambuStudio"},
      {"UltiMaker-Cura-5.7.0-linux-X64.AppImage", "Cura"},
      {"prusa-slicer.exe", std::nullopt},
      {"OrcaSlicer.zip", std::nullopt},
      {"notes.txt", std::nullopt},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(lookup.find(name), want) << name;
  // The two Cura names that differ only in case give one key.
  EXPECT_EQ(lookup.exact_keys(), 17u);
}

using slicer_testing::SlicerCommandTest;

TEST_F(SlicerCommandTest, FindSlicerInstallationsAnswersRecordsInFieldOrder) {
  // The file is empty, so the record must come from its name and place, not from its content.
  slicer_testing::write_file(app.folders().home / "Applications/PrusaSlicer-2.8.AppImage", "", true);
  Reply r = call("find_slicer_installations");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_TRUE(r.value.is_array());
  // Without this flag an empty array would pass, because the loop would check nothing. The loop
  // also tolerates records for other installations.
  bool found = false;
  for (const auto& rec : r.value) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : rec.items()) keys.push_back(k);
    // Alphabetical order would put exe_path first, so this fails if the reply sorts its keys and
    // does not keep the order of the fields.
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "exe_path", "source"}));
    if (rec["exe_path"] == (app.folders().home / "Applications/PrusaSlicer-2.8.AppImage").string()) {
      found = true;
      EXPECT_EQ(rec["name"], "PrusaSlicer");
      EXPECT_EQ(rec["source"], "BaseDir:" + (app.folders().home / "Applications").string());
    }
  }
  EXPECT_TRUE(found) << r.value.dump();
}

}  // namespace
}  // namespace quorvane::slicer
