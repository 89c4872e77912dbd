#include "lib/run.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  int code = quorvane::run(argc, argv);
  // Detached threads, tasks and child processes are not waited for.
  std::fflush(nullptr);
  std::_Exit(code);
}
