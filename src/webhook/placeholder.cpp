// The webhook server is not built yet: the thread ends at once and binds nothing.
#include "webhook/webhook_server.h"

namespace quorvane::webhook {

void webhook_server_thread(std::shared_ptr<AppHandle>, std::uint16_t) {}

}  // namespace quorvane::webhook
