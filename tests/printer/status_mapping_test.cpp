/*
 * Checks how the JSON bodies of OctoPrint and Moonraker become one common status record of seven
 * fields, without sending any request. Each mapper gets a table of bodies, many with parts missing
 * or of the wrong type, since a mapper must fill every field whatever it is given. The cases list
 * just the fields they are about, and a size check covers the rest. Separate tests fix the JSON
 * number form, which the table comparison cannot see, and the rounding of seconds to minutes that
 * both mappers' results reflect.
 */
#include "commands/printer/status_poll.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvane::printer {
namespace {

using nlohmann::json;

// For OctoPrint printer_or_body is the answer about the printer; for Moonraker it is the whole
// body. An empty object in job differs from nullopt: the job request succeeded but said nothing.
struct MappingCase {
  const char* label;
  json printer_or_body;
  std::optional<json> job;  // OctoPrint only; nullopt = the job request failed
  json expected;            // the fields that must match
};

// Fields not named in expected go unchecked. A missing field makes at() throw, which fails the
// test. JSON numbers compare by value, so 60 equals 60.0 here.
void expect_fields(const json& record, const json& expected, const char* label) {
  for (auto& [k, v] : expected.items()) EXPECT_EQ(record.at(k), v) << label << ": " << k << " in " << record.dump();
}

// The error and paused flags outrank printing, because a printer may set several at once. A flag
// counts when it is the JSON value true, not the string "true". Completion is already a percentage
// and is clamped to 0 to 100. printTimeLeft is in seconds: 90 s is 1.5 minutes and rounds to 2,
// while 29 s rounds to 0.
TEST(OctoPrintMapping, StatusTemperaturesAndJob) {
  const json temps = {{"tool0", {{"actual", 214.5}}}, {"bed", {{"actual", 60}}}};
  const std::vector<MappingCase> cases = {
      {"printing",
       {{"state", {{"flags", {{"printing", true}}}}}, {"temperature", temps}},
       json{{"progress", {{"completion", 42.5}, {"printTimeLeft", 90}}}, {"job", {{"file", {{"name", "cube.gcode"}}}}}},
       {{"status", "printing"},
        {"temperature_nozzle", 214.5},
        {"temperature_bed", 60.0},
        {"progress", 42.5},
        {"job_name", "cube.gcode"},
        {"remaining_minutes", 2}}},
      {"paused beats printing",
       {{"state", {{"flags", {{"printing", true}, {"paused", true}}}}}},
       json::object(),
       {{"status", "paused"}}},
      {"error beats printing",
       {{"state", {{"flags", {{"printing", true}, {"error", true}}}}}},
       json::object(),
       {{"status", "error"}}},
      {"closedOrError", {{"state", {{"flags", {{"closedOrError", true}}}}}}, json::object(), {{"status", "error"}}},
      {"string true is false", {{"state", {{"flags", {{"printing", "true"}}}}}}, json::object(), {{"status", "idle"}}},
      {"no flags", {{"state", {{"text", "Operational"}}}}, json::object(), {{"status", "idle"}}},
      {"no state",
       {{"temperature", temps}},
       json::object(),
       {{"status", "idle"},
        {"temperature_nozzle", 214.5},
        {"progress", 0.0},
        {"job_name", nullptr},
        {"remaining_minutes", nullptr}}},
      {"completion above 100", json::object(), json{{"progress", {{"completion", 130}}}}, {{"progress", 100.0}}},
      {"negative completion", json::object(), json{{"progress", {{"completion", -3}}}}, {{"progress", 0.0}}},
      {"29 s left", json::object(), json{{"progress", {{"printTimeLeft", 29}}}}, {{"remaining_minutes", 0}}},
      {"empty file name kept", json::object(), json{{"job", {{"file", {{"name", ""}}}}}}, {{"job_name", ""}}},
      {"temperature as text is absent",
       {{"temperature", {{"tool0", {{"actual", "200"}}}}}},
       json::object(),
       {{"temperature_nozzle", nullptr}, {"temperature_bed", nullptr}}},
      {"job failed",
       {{"state", {{"flags", {{"printing", true}}}}}},
       std::nullopt,
       {{"status", "printing"}, {"progress", 0.0}, {"job_name", nullptr}, {"remaining_minutes", nullptr}}},
  };
  for (const auto& c : cases) {
    // A null pointer stands for the failed job request. The mapper then gives the job fields their
    // defaults and still reads status and temperatures from the printer's answer.
    json record = octoprint_record("p1", c.printer_or_body, c.job ? &*c.job : nullptr);
    // Catches a dropped or added field even in cases that name a single one.
    EXPECT_EQ(record.size(), 7u);
    EXPECT_EQ(record.at("printer_id"), "p1");
    expect_fields(record, c.expected, c.label);
  }
}

// Progress arrives as a fraction and is reported as a percentage, so 0.25 becomes 25. Time left is
// worked out from the time spent: 1800 s at 0.25 leaves 1800 * 0.75 / 0.25 = 5400 s, or 90
// minutes. At 0.02 and 60 s it is 2940 s, or 49 minutes. Progress of 1 percent or less, or a zero
// duration, gives null, as the estimate would be wild or meaningless.
TEST(MoonrakerMapping, StatesProgressAndMinutesLeft) {
  auto body = [](json status) { return json{{"result", {{"status", status}}}}; };
  const json temps = {{"extruder", {{"temperature", 210}}}, {"heater_bed", {{"temperature", 55.5}}}};
  // Merges at the top level, so the temperatures stay in place beside the extra objects. That lets
  // a case without print_stats show that the other fields are still read.
  auto with = [&](json extra) {
    json s = temps;
    s.update(extra);
    return body(s);
  };
  // The empty braces in the job position leave it nullopt; Moonraker has no second request. An
  // empty file name becomes null here, while the OctoPrint mapper keeps it as an empty string.
  const std::vector<MappingCase> cases = {
      {"printing with minutes",
       with({{"print_stats", {{"state", "printing"}, {"filename", "a.gcode"}, {"print_duration", 1800}}},
             {"display_status", {{"progress", 0.25}}}}),
       {},
       {{"status", "printing"},
        {"progress", 25.0},
        {"remaining_minutes", 90},
        {"job_name", "a.gcode"},
        {"temperature_nozzle", 210.0},
        {"temperature_bed", 55.5}}},
      {"paused", with({{"print_stats", {{"state", "paused"}}}}), {}, {{"status", "paused"}}},
      {"error", with({{"print_stats", {{"state", "error"}}}}), {}, {{"status", "error"}}},
      {"cancelled is error", with({{"print_stats", {{"state", "cancelled"}}}}), {}, {{"status", "error"}}},
      {"complete is idle", with({{"print_stats", {{"state", "complete"}}}}), {}, {{"status", "idle"}}},
      {"non-string state", with({{"print_stats", {{"state", 3}}}}), {}, {{"status", "idle"}}},
      {"no print_stats still reads the rest",
       with({{"display_status", {{"progress", 0.5}}}}),
       {},
       {{"status", "idle"},
        {"temperature_nozzle", 210.0},
        {"progress", 50.0},
        {"job_name", nullptr},
        {"remaining_minutes", nullptr}}},
      {"exactly 1 percent gives no minutes",
       with({{"print_stats", {{"state", "printing"}, {"print_duration", 100}}},
             {"display_status", {{"progress", 0.01}}}}),
       {},
       {{"remaining_minutes", nullptr}}},
      {"just above 1 percent gives minutes",
       with({{"print_stats", {{"state", "printing"}, {"print_duration", 60}}},
             {"display_status", {{"progress", 0.02}}}}),
       {},
       {{"remaining_minutes", 49}}},
      {"zero duration gives no minutes",
       with({{"print_stats", {{"state", "printing"}, {"print_duration", 0}}}, {"display_status", {{"progress", 0.5}}}}),
       {},
       {{"remaining_minutes", nullptr}}},
      {"progress clamped", with({{"display_status", {{"progress", 1.7}}}}), {}, {{"progress", 100.0}}},
      {"empty filename is null", with({{"print_stats", {{"filename", ""}}}}), {}, {{"job_name", nullptr}}},
      {"missing status",
       json{{"result", json::object()}},
       {},
       {{"status", "idle"},
        {"temperature_nozzle", nullptr},
        {"temperature_bed", nullptr},
        {"progress", 0.0},
        {"job_name", nullptr},
        {"remaining_minutes", nullptr}}},
  };
  for (const auto& c : cases) {
    json record = moonraker_record("k1", c.printer_or_body);
    EXPECT_EQ(record.size(), 7u);
    expect_fields(record, c.expected, c.label);
  }
}

// Dumps are compared because 0 and 0.0 are equal as JSON values but differ in the text. The
// offline record carries the integer 0 and a mapped one the floating-point 0.0. Keys come out in
// alphabetical order, as nlohmann::json sorts them.
TEST(StatusRecord, ProgressIsIntegerZeroOnlyInFixedRecords) {
  EXPECT_EQ(
      offline_status("x").dump(),
      R"({"job_name":null,"printer_id":"x","progress":0,"remaining_minutes":null,"status":"offline","temperature_bed":null,"temperature_nozzle":null})");
  EXPECT_EQ(unknown_status("x")["status"], "unknown");
  // An empty body still counts as an answer, so the status is idle, not offline.
  EXPECT_EQ(
      moonraker_record("x", json::object()).dump(),
      R"({"job_name":null,"printer_id":"x","progress":0.0,"remaining_minutes":null,"status":"idle","temperature_bed":null,"temperature_nozzle":null})");
  EXPECT_EQ(octoprint_record("x", {{"temperature", {{"bed", {{"actual", 60}}}}}}, nullptr)["temperature_bed"].dump(),
            "60.0");
}

TEST(WholeMinutes, RoundsHalvesAwayFromZeroAndSaturates) {
  const std::vector<std::pair<double, std::int64_t>> cases = {
      {90, 2},
      {29, 0},
      {30, 1},
      {89, 1},
      {-30, -1},
      {-90, -2},
      {5400, 90},
      {1e300, std::numeric_limits<std::int64_t>::max()},
      {-1e300, std::numeric_limits<std::int64_t>::min()},
      {std::nan(""), 0},
      {INFINITY, std::numeric_limits<std::int64_t>::max()},
  };
  for (auto [secs, minutes] : cases) EXPECT_EQ(whole_minutes(secs), minutes) << secs;
}

}  // namespace
}  // namespace quorvane::printer
