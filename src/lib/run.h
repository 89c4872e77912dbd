#pragma once
#include "lib/app_handle.h"

#include <memory>

namespace quorvane {

// Assembles the application (migrations, shared state, host facilities,
// set-up hook, command dispatcher, SQL facility, embedded context), builds it
// and runs the main loop on the calling thread. Returns when the application
// ends; fatal start-up failures end the process with their text.
int run(int argc, char** argv);

// The set-up hook: starts the webhook server thread on port 3030. Called once
// when the event loop is ready and the window "main" exists.
void setup_app(std::shared_ptr<AppHandle> app);

}  // namespace quorvane
