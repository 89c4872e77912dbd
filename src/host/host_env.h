#pragma once
#include "lib/app_handle.h"
#include "lib/folders.h"
#include "lib/runtime.h"

#include <memory>

namespace quorvane::host {

enum class HostMode { Window, Headless };

// What facilities get at registration.
struct HostEnv {
  std::shared_ptr<AppHandle> app;
  Runtime* runtime = nullptr;
  Folders folders;
  HostMode mode = HostMode::Headless;
};

}  // namespace quorvane::host
