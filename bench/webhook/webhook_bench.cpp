// wrk against the webhook server on 127.0.0.1: requests per second, p99
// latency, and the count of events against the count of 200 answers.
#include "webhook/webhook_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using namespace quorvane;

// Counts events; every one stands for a job handed to the page.
class CountingApp : public AppHandle {
 public:
  explicit CountingApp(Folders f) : folders_(std::move(f)) {}
  bool emit(const std::string&, const nlohmann::json&) override {
    // Relaxed order is enough for a plain tally: no other data is published through it, and main
    // reads it after joining the serving thread.
    events.fetch_add(1, std::memory_order_relaxed);
    return true;
  }
  bool has_listener(const std::string&) const override { return true; }
  const Folders& folders() const override { return folders_; }
  std::atomic<std::uint64_t> events{0};

 private:
  Folders folders_;
};

// wrk gives each of its threads a Lua state of its own, so ok is a count per thread. setup
// collects the thread handles, and done adds their counts up through t:get. The lines written by
// done are a key and a number, the form main parses below. TOKEN is a placeholder that main fills
// in before writing the script.
const char* kScript = R"(
wrk.method = "POST"
wrk.body = '{"source":"bench","model_name":"Benchy","quantity":2,"order_id":"B-1","notes":"load"}'
wrk.headers["Content-Type"] = "application/json"
wrk.headers["Authorization"] = "Bearer TOKEN"
local threads = {}
function setup(thread) table.insert(threads, thread) end
function init(args) ok = 0 end
function response(status, headers, body) if status == 200 then ok = ok + 1 end end
function done(summary, latency, requests)
  local total = 0
  for _, t in ipairs(threads) do total = total + t:get("ok") end
  io.write(string.format("ok200 %d\n", total))
  io.write(string.format("requests %d\n", summary.requests))
  io.write(string.format("seconds %.3f\n", summary.duration / 1e6))
  io.write(string.format("p50_us %d\n", latency:percentile(50)))
  io.write(string.format("p99_us %d\n", latency:percentile(99)))
  io.write(string.format("socket_errors %d\n", summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout))
end
)";

}  // namespace

// The arguments stay strings because they go straight into the wrk command line.
int main(int argc, char** argv) {
  const std::string seconds = argc > 1 ? argv[1] : "20";
  const std::string connections = argc > 2 ? argv[2] : "100";
  const std::string threads = argc > 3 ? argv[3] : "4";

  char tmpl[] = "/tmp/quorvane-webhook-bench-XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(tmpl);
  Folders folders;
  folders.app_data = dir;
  auto app = std::make_shared<CountingApp>(folders);

  webhook::WebhookServerOptions options;
  options.address = "127.0.0.1";
  // Port 0 leaves the choice to the system, so the wrk command takes the number from server.port()
  // after bind.
  options.port = 0;
  webhook::WebhookServer server(app, options);
  std::string error;
  if (server.bind(error) != webhook::WebhookServer::BindResult::Bound) {
    std::cerr << "bind failed: " << error << "\n";
    return 1;
  }
  std::string token;
  // Nothing in this program writes the token file, so it is read only once the server has been
  // constructed and bound.
  std::ifstream(dir / "webhook-token") >> token;
  std::string script = kScript;
  script.replace(script.find("TOKEN"), 5, token);
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before wrk loads it.
  std::ofstream(dir / "post.lua") << script;

  // The per-request log lines would dominate: send our standard output away while serving.
  std::fflush(stdout);
  // A duplicate of the real standard output, needed to print the results once serving is over.
  const int saved_stdout = ::dup(1);
  const int devnull = ::open("/dev/null", O_WRONLY);
  ::dup2(devnull, 1);
  // run() gets its own thread because main blocks on wrk's output until the load ends.
  std::thread serving([&] { server.run(); });

  const std::string command = "wrk -t" + threads + " -c" + connections + " -d" + seconds + "s -s " +
                              (dir / "post.lua").string() + " http://127.0.0.1:" + std::to_string(server.port()) +
                              "/api/webhook/zapier";
  std::string report;
  // popen gives wrk a pipe as its standard output, so the report arrives here although descriptor
  // 1 now points to /dev/null.
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) report.append(buf, n);
    ::pclose(p);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let in-flight handlers finish
  server.stop();
  serving.join();
  // Flushed before the descriptor is restored, so log text still in the buffer goes to /dev/null
  // and not into the results.
  std::fflush(stdout);
  ::dup2(saved_stdout, 1);

  if (std::getenv("BENCH_VERBOSE")) std::fprintf(stderr, "%s\n", report.c_str());
  // The zeros stand when wrk printed nothing; the rate below then prints as 0 instead of dividing
  // by zero.
  std::uint64_t ok200 = 0, requests = 0, p50 = 0, p99 = 0, socket_errors = 0;
  double secs = 0;
  std::istringstream lines(report);
  // wrk's own report is mixed in with the script's lines. Keys must match the whole first word, so
  // "Requests/sec:" is not taken for "requests".
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string key;
    fields >> key;
    if (key == "ok200") fields >> ok200;
    else if (key == "requests") fields >> requests;
    else if (key == "seconds") fields >> secs;
    else if (key == "p50_us") fields >> p50;
    else if (key == "p99_us") fields >> p99;
    else if (key == "socket_errors") fields >> socket_errors;
  }
  const std::uint64_t events = app->events.load();
  std::printf("webhook POST /api/webhook/zapier, wrk -t%s -c%s -d%ss on 127.0.0.1\n", threads.c_str(),
              connections.c_str(), seconds.c_str());
  std::printf("  requests/s      %.0f\n", secs > 0 ? requests / secs : 0.0);
  std::printf("  latency p50     %.2f ms\n", p50 / 1000.0);
  std::printf("  latency p99     %.2f ms\n", p99 / 1000.0);
  std::printf("  200 answers     %llu (of %llu answers, %llu socket errors)\n", static_cast<unsigned long long>(ok200),
              static_cast<unsigned long long>(requests), static_cast<unsigned long long>(socket_errors));
  // The unsigned difference is cast to signed so that a shortfall shows as negative: 5 events
  // against 8 answers prints -3.
  std::printf("  events emitted  %llu (%lld more than 200 answers read: requests still in flight when wrk stopped)\n",
              static_cast<unsigned long long>(events), static_cast<long long>(events - ok200));
  // Lost: answers other than 200 and requests that met a socket error.
  const std::uint64_t lost = (requests - ok200) + socket_errors;
  // With 1,000 answers, 990 of them 200, and 3 socket errors, the lost figure is 10 + 3 = 13.
  std::printf(
      "figure | webhook POST, wrk %s connections | %.0f req/s, p99 %.2f ms, %llu lost | none (the goal is absolute) "
      "| - | >= 20,000 req/s, p99 <= 10 ms, 0 lost\n",
      connections.c_str(), secs > 0 ? requests / secs : 0.0, p99 / 1000.0, static_cast<unsigned long long>(lost));
  std::filesystem::remove_all(dir);
  return 0;
}
