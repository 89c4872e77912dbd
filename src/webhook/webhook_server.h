#pragma once
#include "lib/app_handle.h"

#include <cstdint>
#include <memory>

namespace quorvane::webhook {

// Body of the webhook thread: builds its own runtime and serves the webhook
// endpoint on `port` until the process ends. Failures to build the runtime or
// bind the port print one "[Webhook] " line and return.
void webhook_server_thread(std::shared_ptr<AppHandle> app, std::uint16_t port);

}  // namespace quorvane::webhook
