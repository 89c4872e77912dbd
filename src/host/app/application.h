#pragma once
#include "host/app/app_config.h"
#include "host/app/options.h"
#include "host/assets/assets.h"
#include "host/bridge/bridge.h"
#include "host/facility_registry.h"
#include "host/host_env.h"
#include "lib/shared_state.h"

#include <memory>

namespace quorvane::host {

// Runs once when the event loop is ready, after the window "main" exists.
using SetupHook = void (*)(std::shared_ptr<AppHandle> app);

// What the context step produces: the configuration and the web content.
struct GeneratedContext {
  AppConfig config;
  std::shared_ptr<AssetSource> assets;
};

// Reads the embedded configuration and picks the web content (embedded, or
// --assets-dir). Throws on a broken configuration.
GeneratedContext generate_context(const Options& options);

// The running application: owns the bridge and the transport of its mode.
class Application {
 public:
  virtual ~Application() = default;
  // Runs the main loop on the calling (main) thread until the application ends;
  // returns the exit code.
  virtual int run() = 0;
};

// Collects the parts of the application in the order the start-up registers them.
class AppBuilder {
 public:
  explicit AppBuilder(Options options);
  ~AppBuilder();

  // The state registry: the six shared state objects, registered once.
  void manage(std::shared_ptr<SharedState> state);
  FacilityRegistry& registry() { return *registry_; }
  const HostEnv& env() const { return env_; }
  void setup(SetupHook hook) { setup_ = hook; }
  void invoke_handler(Bridge::CommandHandler handler) { commands_ = handler; }

  // Builds the bridge and the transport; throws with the cause on failure.
  std::unique_ptr<Application> build(GeneratedContext context);

 private:
  Options options_;
  std::shared_ptr<PageTable> pages_;
  std::shared_ptr<Runtime> runtime_;
  std::shared_ptr<FacilityRegistry> registry_;
  std::shared_ptr<SharedState> state_;
  HostEnv env_;
  SetupHook setup_ = nullptr;
  Bridge::CommandHandler commands_ = nullptr;
};

}  // namespace quorvane::host
