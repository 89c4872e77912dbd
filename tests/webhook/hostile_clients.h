#pragma once
// Loopback clients that misbehave the way outside senders do: headers never
// finished, nothing sent, keep-alive then idle, bytes trickled in. Each is
// reopened whenever the server ends it, until the run's time is over. Shared
// by the webhook soak test and the webhook soak benchmark.
#include <chrono>
#include <cstdint>
#include <string>

namespace quorvane::testing {

struct HostilePatterns {
  int unfinished_headers = 100;  // a request line and one header, never the blank line
  int silent = 20;               // connect, send nothing
  int keep_alive_idle = 50;      // one valid keep-alive post, then idle
  int slow = 600;                // a valid post, one byte at a time
  std::chrono::milliseconds slow_step{50};
};

struct HostileFigures {
  std::uint64_t attempts = 0;  // connections begun
  std::uint64_t refused = 0;   // connect failed, or ended unanswered before any time-out could fire
  std::uint64_t cut = 0;       // ended by the server later (its time-outs)
  std::uint64_t answered = 0;  // 200 answers to the keep-alive posts
  std::uint64_t other = 0;     // any other answer
};

// Runs the patterns against 127.0.0.1:`port` for `duration`; `earliest_cut`
// is the server's shortest time-out (a connection ended sooner counts as
// refused). Raises the descriptor limit as far as the hard limit allows.
HostileFigures run_hostile_clients(std::uint16_t port, const std::string& token, const HostilePatterns& patterns,
                                   std::chrono::milliseconds duration, std::chrono::milliseconds earliest_cut);

// The valid post the keep-alive and slow clients send.
std::string valid_webhook_post(const std::string& token, bool keep_alive);

}  // namespace quorvane::testing
