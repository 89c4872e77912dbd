// The status poll against loopback printers answering the documented shapes.
#include "commands/printer/status_poll.h"
#include "support/http_peer.h"
#include "support/run_sync.h"

#include <gtest/gtest.h>

namespace quorvane::printer {
namespace {

using nlohmann::json;
using testing::HttpPeer;
using testing::PeerAnswer;
using testing::SeenRequest;

// Compared as a whole string, so the order of the query's parts is fixed as well.
constexpr const char* kMoonrakerTarget = "/printer/objects/query?print_stats&extruder&heater_bed&display_status";

class StatusPoll : public ::testing::Test {
 protected:
  // Runs one poll to its end on the fixture's runtime and hands back the record. The id is p7
  // throughout, which lets a result be compared with offline_status("p7") or unknown_status("p7")
  // as a whole.
  json poll(std::optional<std::string> protocol, std::optional<std::string> base,
            std::optional<std::string> key = std::nullopt) {
    return testing::run_sync(rt_, poll_printer_status("p7", protocol, base, key));
  }
  Runtime rt_{2};
};

// Matches the exact target, so a doubled slash left over from the base address would get a 404 and
// the poll would fail.
PeerAnswer octoprint(const SeenRequest& r) {
  if (r.target == "/api/printer")
    return {200,
            R"({"state":{"flags":{"printing":true}},"temperature":{"tool0":{"actual":200.1},"bed":{"actual":60}}})"};
  if (r.target == "/api/job")
    return {200, R"({"job":{"file":{"name":"benchy.gcode"}},"progress":{"completion":12.5,"printTimeLeft":3600}})"};
  return {404, "{}"};
}

TEST_F(StatusPoll, OctoPrintAsksPrinterThenJobWithTheKey) {
  HttpPeer peer(octoprint);
  json r = poll("octoprint", peer.base_url() + "//", "secret-key");
  // The 3600 s left come out as 60 minutes.
  EXPECT_EQ(r, json({{"job_name", "benchy.gcode"},
                     {"printer_id", "p7"},
                     {"progress", 12.5},
                     {"remaining_minutes", 60},
                     {"status", "printing"},
                     {"temperature_bed", 60.0},
                     {"temperature_nozzle", 200.1}}));
  auto seen = peer.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, "/api/printer");  // trailing slashes of the base are dropped
  EXPECT_EQ(seen[1].target, "/api/job");
  for (const auto& s : seen) {
    EXPECT_EQ(s.headers.at("accept"), "application/json");
    EXPECT_EQ(s.headers.at("x-api-key"), "secret-key");
  }
}

// An empty string and an absent key are different settings. Each poll makes two requests, so
// entries 0 and 1 belong to the first poll and entry 2 opens the second.
TEST_F(StatusPoll, EmptyApiKeyIsStillSentAndAbsentKeyIsNot) {
  HttpPeer peer(octoprint);
  poll("octoprint", peer.base_url(), "");
  poll("octoprint", peer.base_url(), std::nullopt);
  auto seen = peer.requests();
  ASSERT_EQ(seen.size(), 4u);
  ASSERT_TRUE(seen[0].has_header("x-api-key"));
  EXPECT_EQ(seen[0].headers.at("x-api-key"), "");
  EXPECT_FALSE(seen[2].has_header("x-api-key"));
}

// The key is passed in on purpose to show that the Moonraker branch drops it.
TEST_F(StatusPoll, MoonrakerAsksOneQueryWithoutTheKey) {
  HttpPeer peer([](const SeenRequest&) {
    return PeerAnswer{
        200, R"({"result":{"status":{"print_stats":{"state":"printing","filename":"a.gcode","print_duration":1800},
      "extruder":{"temperature":215},"heater_bed":{"temperature":60},"display_status":{"progress":0.25}}}})"};
  });
  json r = poll("moonraker", peer.base_url() + "/", "never-sent");
  EXPECT_EQ(r["status"], "printing");
  EXPECT_EQ(r["remaining_minutes"], 90);
  EXPECT_EQ(r["progress"], 25.0);
  auto seen = peer.requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target, kMoonrakerTarget);
  EXPECT_FALSE(seen[0].has_header("x-api-key"));
  EXPECT_EQ(seen[0].headers.at("accept"), "application/json");
}

// A redirect counts as a failure like 401 and 503, and so does a 200 whose body does not parse.
// Both protocols end in the same offline record.
TEST_F(StatusPoll, UnusableAnswersGiveOffline) {
  const std::vector<PeerAnswer> answers = {{401, "{}"}, {503, "{}"}, {200, "not json"}, {302, "{}"}};
  for (const auto& a : answers) {
    HttpPeer peer([a](const SeenRequest&) { return a; });
    for (const char* protocol : {"moonraker", "octoprint"}) {
      EXPECT_EQ(poll(protocol, peer.base_url()), offline_status("p7")) << a.status << " " << protocol;
    }
  }
  // Nobody listens on this port.
  HttpPeer* gone = new HttpPeer([](const SeenRequest&) { return PeerAnswer{}; });
  // The address has to be read while the peer exists. Deleting the peer then leaves a port that
  // was free to use a moment ago, so the connection itself fails, unlike the HTTP failures above.
  const std::string url = gone->base_url();
  delete gone;
  EXPECT_EQ(poll("moonraker", url), offline_status("p7"));
}

// Two outcomes are kept apart. A protocol that is named but not supported gives offline, and names
// are case-sensitive, so "OctoPrint" falls here. A missing or empty protocol or base gives
// unknown. The base "///" loses its trailing slashes, ends up empty and counts as missing.
TEST_F(StatusPoll, UnsupportedOrMissingProtocolMakesNoRequest) {
  HttpPeer peer(octoprint);
  EXPECT_EQ(poll("OctoPrint", peer.base_url()), offline_status("p7"));
  EXPECT_EQ(poll("klipper", peer.base_url()), offline_status("p7"));
  EXPECT_EQ(poll(std::nullopt, peer.base_url()), unknown_status("p7"));
  EXPECT_EQ(poll("", peer.base_url()), unknown_status("p7"));
  EXPECT_EQ(poll("octoprint", std::nullopt), unknown_status("p7"));
  EXPECT_EQ(poll("octoprint", "///"), unknown_status("p7"));
  // One peer serves all six polls, so a request made by any of them would show here.
  EXPECT_EQ(peer.request_count(), 0u);
}

// A job request that times out costs the job fields and nothing else, because the printer's answer
// is already in hand.
TEST_F(StatusPoll, JobThatNeverAnswersKeepsPrinterFieldsAfterTheTimeOut) {
  HttpPeer peer([](const SeenRequest& r) {
    if (r.target == "/api/job") return PeerAnswer{200, "{}", 8000};  // past the 5 s time-out
    return octoprint(r);
  });
  json r = poll("octoprint", peer.base_url());
  EXPECT_EQ(r["status"], "printing");
  EXPECT_EQ(r["temperature_nozzle"], 200.1);
  // The text form tells a mapped record, with 0.0, from the offline record, whose progress is the
  // integer 0.
  EXPECT_EQ(r["progress"].dump(), "0.0");
  EXPECT_TRUE(r["job_name"].is_null());
  EXPECT_TRUE(r["remaining_minutes"].is_null());
}

// Here the first request is the one that times out, so there is nothing to map and the whole
// record is offline.
TEST_F(StatusPoll, PrinterThatNeverAnswersIsOfflineAfterTheTimeOut) {
  HttpPeer peer([](const SeenRequest&) { return PeerAnswer{200, "{}", 8000}; });
  EXPECT_EQ(poll("moonraker", peer.base_url()), offline_status("p7"));
}

}  // namespace
}  // namespace quorvane::printer
