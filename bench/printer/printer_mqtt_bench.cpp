// 100 Bambu Lab links to one local mosquitto broker (TLS), each receiving one
// report per second from a publisher in a child process: CPU and peak RSS.
#include "bench_common.h"
#include "commands/printer/bambu_link.h"
#include "commands/printer/printer_commands.h"
#include "support/mosquitto_broker.h"
#include "support/run_sync.h"

#include <mosquitto.h>

#include <cstdlib>
#include <thread>

namespace {

constexpr int kLinks = 100;

// Distinct in their first 8 bytes: the client id is cut from them, and here
// all links share one broker (a real printer has a broker of its own).
std::string serial(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%08dS00C9A", i);
  return buf;
}

// A report of the size printers send (about 1.5 KB of JSON).
std::string report(int seq) {
  std::string r = R"({"print":{"command":"push_status","sequence_id":")" + std::to_string(seq) +
                  R"(","gcode_state":"RUNNING","mc_percent":42,"mc_remaining_time":87,"nozzle_temper":219.8,)"
                  R"("bed_temper":55.0,"layer_num":120,"total_layer_num":300,"ams":{"ams":[)";
  for (int t = 0; t < 4; ++t) {
    if (t > 0) r += ",";
    r += R"({"id":")" + std::to_string(t) +
         R"(","humidity":"4","temp":"24.5","tray":[{"id":"0","tray_type":"PLA","tray_color":"FFFFFFFF","remain":80},)"
         R"({"id":"1","tray_type":"PETG","tray_color":"000000FF","remain":35}]})";
  }
  r += R"(]},"lights_report":[{"node":"chamber_light","mode":"on"}],"wifi_signal":"-48dBm"}})";
  return r;
}

[[noreturn]] void publish_forever(std::uint16_t port, const std::string& password, int seconds) {
  mosquitto_lib_init();
  mosquitto* m = mosquitto_new(nullptr, true, nullptr);
  mosquitto_username_pw_set(m, "bblp", password.c_str());
  if (mosquitto_connect(m, "127.0.0.1", port, 30) != MOSQ_ERR_SUCCESS) std::_Exit(1);
  mosquitto_loop_start(m);
  std::this_thread::sleep_for(std::chrono::seconds(3));  // the links connect and subscribe first
  auto next = std::chrono::steady_clock::now();
  for (int s = 0; s < seconds; ++s) {
    const std::string payload = report(s);
    for (int i = 0; i < kLinks; ++i) {
      const std::string topic = "device/" + serial(i) + "/report";
      mosquitto_publish(m, nullptr, topic.c_str(), static_cast<int>(payload.size()), payload.data(), 0, false);
    }
    next += std::chrono::seconds(1);
    std::this_thread::sleep_until(next);
  }
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace quorvane;
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  testing::MosquittoBroker broker;
  const pid_t publisher = ::fork();
  if (publisher == 0) publish_forever(broker.plain_port(), broker.access_code(), seconds);

  printer::LinkEnv env = printer::current_link_env();
  env.port = broker.tls_port();
  printer::set_link_env_for_tests(env);
  bench::CountingApp app;
  SharedState state;
  Runtime rt;
  CommandContext ctx{app, state, rt};
  const double cpu0 = bench::cpu_seconds();
  for (int i = 0; i < kLinks; ++i) {
    nlohmann::json args = {{"printerId", "bambu-" + std::to_string(i)},
                           {"host", "127.0.0.1"},
                           {"serial", serial(i)},
                           {"accessCode", broker.access_code()}};
    testing::run_sync(rt, printer::connect_bambu_mqtt(ctx, CommandArgs(args)));
  }
  ::waitpid(publisher, nullptr, 0);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const double cpu = bench::cpu_seconds() - cpu0;
  const long reports = app.reports.load();

  std::printf("bambu mqtt: %d TLS links, one ~%zu-byte report per link per second, %d s\n", kLinks, report(0).size(),
              seconds);
  std::printf("  reports received: %ld of %d, disconnect events: %ld\n", reports, kLinks * seconds, app.others.load());
  std::printf("  CPU: %.2f s total (connects included), %.3f s per 1,000 reports\n", cpu,
              reports > 0 ? cpu * 1000.0 / reports : 0.0);
  std::printf("  peak RSS: %.1f MiB\n", static_cast<double>(bench::peak_rss_kib()) / 1024.0);
  rt.stop();
  return 0;
}
