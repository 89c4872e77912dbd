#pragma once
// Runs wrk against a URL and reads the figures out of its report.
#include <string>

namespace quorvane::bench {

struct WrkResult {
  bool ran = false;  // false when wrk is missing or printed no rate
  double requests_per_second = 0;
  long requests = 0;
  std::string p99 = "?";
  long connect_errors = 0, read_errors = 0, write_errors = 0, timeouts = 0, non_2xx = 0;
  std::string report;  // wrk's own text
};

WrkResult run_wrk(const std::string& url, int seconds, int connections, int threads);

}  // namespace quorvane::bench
