/*
 * Checks how slicer printer settings become one machine record, at two levels. The plain tests
 * hand JSON straight to read_machine_profile and look at the bed size, nozzle, temperature and
 * name rules, including the fallbacks when a key is absent or unreadable. The SlicerCommandTest
 * cases write slicer configuration folders into a temporary home, run scan_slicer_printers through
 * the dispatcher and compare the returned list. Those files must be written before the call,
 * because the scan reads what is on disk at that moment.
 */
#include "commands/slicer/printer_profiles.h"
#include "slicer_fixture.h"

namespace quorvane::slicer {
namespace {

using nlohmann::json;
using slicer_testing::SlicerCommandTest;
using slicer_testing::write_file;
namespace fs = std::filesystem;

// One input profile with the bed size expected from it. `what` is added to each failure message,
// since the cases share a single test body.
struct BedCase {
  const char* what;
  json profile;
  double x, y, z;
};

TEST(MachineProfile, BedSizeFromEachForm) {
  // The expected width and depth are those of the third corner, the one opposite the origin:
  // "0x0,250x0,250x210,0x210" gives 250 by 210. Corners may be text, an array of texts or an array
  // of number pairs. An area whose pairs are present but empty gives 0 by 0, not the default,
  // while a profile with no area key gets 220 by 220. Height is read on its own and becomes 250
  // when absent.
  const std::vector<BedCase> cases{
      {"corner text",
       {{"name", "A"}, {"printable_area", "0x0,250x0,250x210,0x210"}, {"printable_height", 200}},
       250,
       210,
       200},
      {"corner text without height", {{"name", "A"}, {"printable_area", "0x0,250x0,250x210,0x210"}}, 250, 210, 250},
      {"WxH array (Orca, Bambu)",
       {{"name", "A"}, {"printable_area", {"0x0", "256x0", "256x256", "0x256"}}, {"printable_height", "250"}},
       256,
       256,
       250},
      {"array of number pairs",
       {{"name", "A"}, {"printable_area", {{0, 0}, {300, 0}, {300, 300}, {0, 300}}}},
       300,
       300,
       250},
      {"empty third pair",
       {{"name", "A"}, {"printable_area", {json::array(), json::array(), json::array()}}},
       0,
       0,
       250},
      {"PrusaSlicer bed_shape",
       {{"name", "A"}, {"bed_shape", "0x0,180x0,180x180,0x180"}, {"max_print_height", "180"}},
       180,
       180,
       180},
      {"spaced corner falls back to keys",
       {{"name", "A"},
        {"printable_area", "0x0,250 x 0,250 x 210"},
        {"bed_x", 120},
        {"bed_size_y", "130"},
        {"bed_z", 140}},
       120,
       130,
       140},
      {"defaults", {{"name", "A"}}, 220, 220, 250},
  };
  for (const auto& c : cases) {
    auto p = read_machine_profile(c.profile, "OrcaSlicer", "/p.json");
    // Ends the whole test at the first profile that is refused, because the lines below
    // dereference p. The size checks use EXPECT, so one wrong axis does not hide the others.
    ASSERT_TRUE(p) << c.what;
    EXPECT_EQ(p->bed_size_x, c.x) << c.what;
    EXPECT_EQ(p->bed_size_y, c.y) << c.what;
    EXPECT_EQ(p->bed_size_z, c.z) << c.what;
  }
}

TEST(MachineProfile, NozzleAndTemperatureReaders) {
  // Nozzle diameter is a double, but both temperatures are int, which is why the cases below probe
  // fractions and values beyond 32 bits.
  struct Case {
    const char* what;
    json profile;
    double nozzle;
    int nozzle_max, bed_max;
  };
  // A value that cannot be used does not end the search: the next key is tried, and the default
  // comes last (0.4 nozzle, 260 nozzle limit, 100 bed limit). 300.5 is no whole number, so 280
  // from temperature_vitrification wins. 4294967596 is 2^32 + 300; cut to 32 bits it would pass as
  // a plausible 300, so the expected 290 proves that it was skipped. "0.20mm Standard" must not be
  // taken for a 0.2 nozzle.
  const std::vector<Case> cases{
      {"array of text", {{"nozzle_diameter", {"0.6"}}}, 0.6, 260, 100},
      {"text before semicolon", {{"nozzle_diameter", "0.25; 0.4"}}, 0.25, 260, 100},
      {"empty array falls through", {{"nozzle_diameter", json::array()}, {"nozzle_diameter[]", 0.8}}, 0.8, 260, 100},
      {"unreadable everywhere",
       {{"nozzle_diameter", json::array()}, {"default_print_profile", "0.20mm Standard"}},
       0.4,
       260,
       100},
      {"temperature as text",
       {{"nozzle_temperature_range_high", "300"}, {"bed_temperature_limit", {"110"}}},
       0.4,
       300,
       110},
      {"fraction skipped",
       {{"nozzle_temperature_range_high", 300.5}, {"temperature_vitrification", 280}},
       0.4,
       280,
       100},
      {"out of 32-bit range skipped, not wrapped",
       {{"nozzle_temperature_range_high", 4294967596LL},
        {"nozzle_temperature_upper", 290},
        {"max_bed_temperature", "99999999999"},
        {"hot_plate_temp_max", 120}},
       0.4,
       290,
       120},
      {"all out of range: defaults", {{"nozzle_temperature_range_high", -3000000000LL}}, 0.4, 260, 100},
  };
  for (const auto& c : cases) {
    // Copied because the case is const. The name is added here to keep the table short: with
    // neither a name nor an inherited one, a refusal could hide the value under test.
    json profile = c.profile;
    profile["name"] = "P";
    auto p = read_machine_profile(profile, "OrcaSlicer", "/p.json");
    ASSERT_TRUE(p) << c.what;
    EXPECT_DOUBLE_EQ(p->nozzle_diameter, c.nozzle) << c.what;
    EXPECT_EQ(p->nozzle_temp_max, c.nozzle_max) << c.what;
    EXPECT_EQ(p->bed_temp_max, c.bed_max) << c.what;
  }
}

TEST(MachineProfile, NameAndModelRules) {
  // With no name key, the inherited profile's name serves as both name and model.
  auto only_inherits = read_machine_profile({{"inherits", "Bambu Lab X1C"}}, "BambuStudio", "/f.json");
  ASSERT_TRUE(only_inherits);
  EXPECT_EQ(only_inherits->name, "Bambu Lab X1C");
  EXPECT_EQ(only_inherits->model, "Bambu Lab X1C");
  // A present non-string name ends the attempt.
  EXPECT_FALSE(read_machine_profile({{"name", nullptr}, {"printer_model", "X"}}, "OrcaSlicer", "/f.json"));
  // An empty name refuses the profile, whereas the empty model below is kept as it is.
  EXPECT_FALSE(read_machine_profile({{"name", ""}}, "OrcaSlicer", "/f.json"));
  // A present printer_model wins even when empty, so "M" from the model key is not consulted.
  auto empty_model = read_machine_profile({{"name", "N"}, {"printer_model", ""}, {"model", "M"}}, "OrcaSlicer", "/f");
  ASSERT_TRUE(empty_model);
  EXPECT_EQ(empty_model->model, "");
  // A model that is not text counts as unreadable and falls back to the name.
  auto numeric_model = read_machine_profile({{"name", "N"}, {"printer_model", 5}}, "OrcaSlicer", "/f");
  EXPECT_EQ(numeric_model->model, "N");
}

TEST(MachineProfile, RecordKeepsFieldOrderAndWritesWholeFloatsWithAPoint) {
  auto p = read_machine_profile({{"name", "N"}}, "PrusaSlicer", "/x.ini");
  // Compared as dumped text, since comparing parsed values would not show whether 220 was written
  // as 220.0 or in which order the keys came.
  EXPECT_EQ(p->to_json().dump(),
            R"({"name":"N","model":"N","source":"PrusaSlicer","nozzle_diameter":0.4,"bed_size_x":220.0,)"
            R"("bed_size_y":220.0,"bed_size_z":250.0,"nozzle_temp_max":260,"bed_temp_max":100,"file_path":"/x.ini"})");
}

TEST(MachineProfile, SplitAreaTokensKeepsEmptyPieces) {
  // Both the x and the space separate, and neighbouring separators are not merged. "250 x 210" has
  // three in a row, which leaves two empty pieces between the numbers. That is why the spaced
  // corner in the bed table yields no size and the bed_x, bed_size_y and bed_z keys are used.
  EXPECT_EQ(split_area_tokens("250x210"), (std::vector<std::string>{"250", "210"}));
  EXPECT_EQ(split_area_tokens("250 x 210"), (std::vector<std::string>{"250", "", "", "210"}));
}

TEST_F(SlicerCommandTest, ScanReadsEachSlicerFolderInOrder) {
  const fs::path data = app.folders().data;
  // The configuration names the selected machine, and the profile of that name is then found below
  // system/BBL/machine.
  write_file(data / "BambuStudio/BambuStudio.conf", R"({"machine": "Bambu Lab P1S 0.4 nozzle"})");
  write_file(data / "BambuStudio/system/BBL/machine/Bambu Lab P1S 0.4 nozzle.json",
             R"({"name": "Bambu Lab P1S 0.4 nozzle", "printer_model": "Bambu Lab P1S", "nozzle_diameter": ["0.4"],
                 "printable_area": ["0x0","256x0","256x256","0x256"], "printable_height": "250"})");
  const fs::path orca = data / "OrcaSlicer/user/default/machine";
  write_file(orca / "Voron.json", R"({"name": "Voron 2.4", "printable_area": "0x0,350x0,350x350,0x350",
                                       "printable_height": 340, "nozzle_temperature_range_high": "300"})");
  // None of the next five files may appear in the result: two fdm_ common profiles, one with an
  // upper-case extension, one that is not JSON and one with a null name. A bad file must not stop
  // the scan from reading its neighbours.
  write_file(orca / "fdm_machine_common.json", R"({"name": "common"})");
  write_file(orca / "fdm_process_common_0.2.json", R"({"name": "common"})");
  write_file(orca / "Upper.JSON", R"({"name": "upper"})");
  write_file(orca / "broken.json", "{not json");
  write_file(orca / "nameless.json", R"({"name": null, "printer_model": "X"})");
  write_file(data / "AnycubicSlicerNext/user/default/machine/Kobra.json", R"({"name": "Kobra 2"})");
  // This file holds no name, so the expected "My MK4" comes from the file name. Of the two nozzles
  // in "0.6,0.6" the first one counts.
  write_file(data / "PrusaSlicer/printer/My MK4.ini",
             "# generated by PrusaSlicer\nbed_shape = 0x0,250x0,250x210,0x210\nmax_print_height = 220\n"
             "nozzle_diameter = 0.6,0.6\nprinter_model = MK4\n");

  Reply r = call("scan_slicer_printers");
  ASSERT_TRUE(r.ok) << r.error;
  std::vector<std::string> names;
  // Joining name and source into one text checks the content and the order together. Kobra comes
  // before Voron although its file was written later, so the order follows the slicers and not the
  // time of writing.
  for (const auto& p : r.value) names.push_back(p["name"].get<std::string>() + "/" + p["source"].get<std::string>());
  EXPECT_EQ(names, (std::vector<std::string>{"Bambu Lab P1S 0.4 nozzle/BambuStudio", "Kobra 2/AnycubicSlicerNext",
                                             "Voron 2.4/OrcaSlicer", "My MK4/PrusaSlicer"}));
  // Must stop the test on a mismatch, because the lines below index up to element 3.
  ASSERT_EQ(r.value.size(), 4u);
  EXPECT_EQ(r.value[0]["model"], "Bambu Lab P1S");
  EXPECT_EQ(r.value[0]["bed_size_x"], 256.0);
  EXPECT_EQ(r.value[2]["bed_size_y"], 350.0);
  EXPECT_EQ(r.value[2]["bed_size_z"], 340.0);
  EXPECT_EQ(r.value[2]["nozzle_temp_max"], 300);
  EXPECT_EQ(r.value[3]["model"], "MK4");
  EXPECT_EQ(r.value[3]["nozzle_diameter"], 0.6);
  EXPECT_EQ(r.value[3]["bed_size_x"], 250.0);
  EXPECT_EQ(r.value[3]["bed_size_y"], 210.0);
  EXPECT_EQ(r.value[3]["bed_size_z"], 220.0);
  EXPECT_EQ(r.value[3]["file_path"], (data / "PrusaSlicer/printer/My MK4.ini").string());
}

// When the named machine has no profile file, the record is filled with fixed values (256 on each
// axis, 300 for the nozzle limit), and file_path points at the configuration file instead.
TEST_F(SlicerCommandTest, BambuMachineWithoutItsFileGivesTheFixedRecord) {
  const fs::path conf = app.folders().data / "BambuStudio/BambuStudio.conf";
  write_file(conf, R"({"machine": "Bambu Lab X1 Carbon"})");
  Reply r = call("scan_slicer_printers");
  ASSERT_TRUE(r.ok) << r.error;
  // The path is pasted into the JSON text without escaping, so the temporary folder's path must
  // hold no quote or backslash.
  nlohmann::ordered_json expected = nlohmann::ordered_json::parse(
      R"([{"name":"Bambu Lab X1 Carbon","model":"Bambu Lab X1 Carbon","source":"BambuStudio","nozzle_diameter":0.4,)"
      R"("bed_size_x":256.0,"bed_size_y":256.0,"bed_size_z":256.0,"nozzle_temp_max":300,"bed_temp_max":100,)"
      R"("file_path":")" +
      conf.string() + R"("}])");
  EXPECT_EQ(r.value, expected);
}

TEST_F(SlicerCommandTest, BambuMachineNameCannotLeaveTheMachineFolder) {
  // Counted from BambuStudio/system/BBL/machine, four steps up spell the data folder, where
  // secret.json is written. The answer must be an empty list, so such a name does not get the
  // fixed record of the previous test either.
  write_file(app.folders().data / "BambuStudio/BambuStudio.conf", R"({"machine": "../../../../secret"})");
  write_file(app.folders().data / "secret.json", R"({"name": "outside"})");
  Reply r = call("scan_slicer_printers");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, nlohmann::ordered_json::array());
}

// Absent slicer folders are a normal state: the reply is a success with an empty array, not an
// error or null.
TEST_F(SlicerCommandTest, ScanWithNothingInstalledAnswersAnEmptyList) {
  Reply r = call("scan_slicer_printers");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value, nlohmann::ordered_json::array());
}

}  // namespace
}  // namespace quorvane::slicer
