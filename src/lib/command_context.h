#pragma once
#include "lib/app_handle.h"
#include "lib/runtime.h"
#include "lib/shared_state.h"

namespace quorvane {

// What a command receives besides its arguments (the injected parameters):
// the application handle, the shared state objects and the runtime.
struct CommandContext {
  AppHandle& app;
  SharedState& state;
  Runtime& runtime;
};

}  // namespace quorvane
