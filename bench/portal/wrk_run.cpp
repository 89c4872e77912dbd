/*
 * Measures a URL by running the wrk program through the shell and picking figures out of its text
 * with regular expressions. run_wrk builds the command, keeps its output as the report, and takes
 * the request rate as the sign that wrk ran. The other figures are read after that and fall back
 * to defaults where the report has no such line.
 */
#include "wrk_run.h"

#include <cstdio>
#include <regex>

namespace quorvane::bench {

namespace {

std::string run_command(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  while (std::fgets(buf, sizeof buf, p) != nullptr) out += buf;
  ::pclose(p);
  return out;
}

std::string first_match(const std::string& text, const std::string& pattern, const std::string& absent) {
  std::smatch m;
  if (std::regex_search(text, m, std::regex(pattern))) return m[1].str();
  return absent;
}

// The "0" fallback keeps stol from throwing on a missing line, as when wrk met no socket errors
// and prints no line for them.
long number(const std::string& text, const std::string& pattern) { return std::stol(first_match(text, pattern, "0")); }

}  // namespace

WrkResult run_wrk(const std::string& url, int seconds, int connections, int threads) {
  const std::string command = "wrk -t" + std::to_string(threads) + " -c" + std::to_string(connections) + " -d" +
                              std::to_string(seconds) + "s --latency " + url + " 2>&1";
  WrkResult r;
  r.report = "$ " + command + "\n" + run_command(command);
  const std::string rate = first_match(r.report, R"(Requests/sec:\s+([0-9.]+))", "");
  if (rate.empty()) return r;
  r.ran = true;
  r.requests_per_second = std::stod(rate);
  r.requests = number(r.report, R"((\d+) requests in)");
  // Kept as text because wrk varies the unit: a line "99%  1.23ms" gives "1.23ms".
  r.p99 = first_match(r.report, R"(\n\s+99%\s+([0-9.]+\w+))", "?");
  r.connect_errors = number(r.report, R"(Socket errors: connect (\d+))");
  r.read_errors = number(r.report, R"(Socket errors: connect \d+, read (\d+))");
  r.write_errors = number(r.report, R"(Socket errors: connect \d+, read \d+, write (\d+))");
  r.timeouts = number(r.report, R"(Socket errors: connect \d+, read \d+, write \d+, timeout (\d+))");
  r.non_2xx = number(r.report, R"(Non-2xx or 3xx responses: (\d+))");
  return r;
}

}  // namespace quorvane::bench
