#pragma once
// Tests that open connections by the hundred need more descriptors than a
// small default soft limit gives; the hard limit is the ceiling.
#include <sys/resource.h>

namespace quorvane::testing {

inline void raise_descriptor_limit() {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0) return;
  lim.rlim_cur = lim.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &lim);
}

}  // namespace quorvane::testing
