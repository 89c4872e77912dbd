#pragma once
#include "lib/app_handle.h"
#include "lib/folders.h"
#include "lib/runtime.h"

#include <functional>
#include <memory>
#include <string>

namespace quorvane::host {

enum class HostMode { Window, Headless };

// What facilities get at registration.
struct HostEnv {
  std::shared_ptr<AppHandle> app;
  Runtime* runtime = nullptr;
  Folders folders;
  HostMode mode = HostMode::Headless;
  // Registers an observer of every page that closes, called with the page id
  // as FacilityCall::page names it. Null where no pages exist.
  using PageObserver = std::function<void(const std::string& page)>;
  std::function<void(PageObserver)> on_page_closed;
};

}  // namespace quorvane::host
