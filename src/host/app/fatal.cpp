/*
 * Flushes all streams before ending the process, because _Exit may not.
 */
#include "host/app/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace quorvane::host {

void fatal_error(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(nullptr);
  std::_Exit(101);
}

}  // namespace quorvane::host
