/*
 * Puts the parts of the application together and runs them on the main thread. AppBuilder creates
 * the page table, runtime and registry at once, so that facilities can register with them before
 * build passes them to RunningApp. run() queues on_ready and enters the main loop; on_ready then
 * opens the window or starts the headless server, and calls the setup hook last. A failure in
 * these start-up steps ends the process through fatal_error.
 */
#include "host/app/application.h"

#include "host/app/fatal.h"
#include "host/app/host_app.h"
#include "host/app/main_thread.h"
#include "host/headless/headless_server.h"
#include "host/window/window.h"

#include <glib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace quorvane::host {

GeneratedContext generate_context(const Options& options) {
  GeneratedContext ctx;
  ctx.config = load_app_config();
  if (options.assets_dir) {
    ctx.assets = directory_asset_source(*options.assets_dir);
  } else {
    ctx.assets = embedded_asset_source();
  }
  return ctx;
}

namespace {

class RunningApp : public Application {
 public:
  RunningApp(Options options, GeneratedContext context, std::shared_ptr<PageTable> pages,
             std::shared_ptr<Runtime> runtime, std::shared_ptr<FacilityRegistry> registry,
             std::shared_ptr<SharedState> state, std::shared_ptr<AppHandle> app, SetupHook setup,
             Bridge::CommandHandler commands)
      : options_(std::move(options)),
        context_(std::move(context)),
        pages_(std::move(pages)),
        runtime_(std::move(runtime)),
        registry_(std::move(registry)),
        state_(std::move(state)),
        app_(std::move(app)),
        setup_(setup),
        bridge_(*registry_, *pages_, CommandContext{*app_, *state_, *runtime_}, commands),
        window_mode_(wants_window(options_)) {
    // The observer is installed only when one of the exit options was given, so a normal run does
    // without it.
    if (options_.exit_on_first_command || !options_.exit_on_command.empty()) {
      bridge_.set_observer([first = options_.exit_on_first_command, name = options_.exit_on_command](
                               const std::string& cmd, std::string_view message) {
        static std::atomic<bool> seen_first{false};
        bool exit_now = false;
        // exchange lets a single caller see false, so one command is reported as the first even if
        // several arrive at once on different threads.
        if (first && !seen_first.exchange(true)) {
          std::printf("Quorvane: first command %s\n", cmd.c_str());
          exit_now = true;
        }
        if (!name.empty() && cmd == name) {
          // The message is a view without a guaranteed terminating null, hence the explicit
          // length.
          std::printf("Quorvane: command %s %.*s\n", cmd.c_str(), static_cast<int>(message.size()), message.data());
          exit_now = true;
        }
        if (!exit_now) return;
        std::fflush(stdout);
        // After the reply that is already queued for the page.
        post_to_main([] {
          // _Exit runs no destructors or exit handlers and may leave buffered output unwritten, so
          // all streams are flushed before it.
          std::fflush(nullptr);
          std::_Exit(0);
        });
      });
    }
    // Stored during construction, so app_config() is valid before run() and the setup hook.
    set_app_config(context_.config);
  }

  int run() override {
    if (window_mode_) {
      if (auto err = init_window_toolkit()) fatal_error("Failed to setup app: " + *err);
    }
    // Posting before the loop starts is enough: the item waits in the queue and runs on the first
    // turns of the loop, so on_ready finds the loop already running.
    post_to_main([this] { on_ready(); });
    if (window_mode_) {
      run_window_loop();
    } else {
      GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
      g_main_loop_run(loop);
    }
    return 0;
  }

 private:
  // The setup hook comes last because it may count on the window or the server being there; after
  // a failure it is not reached, since fatal_error does not return.
  void on_ready() {
    if (window_mode_) {
      if (auto err = open_main_window(WindowSetup{context_.config.window, context_.assets, bridge_, *pages_,
                                                  app_->folders().app_data / "webview"})) {
        fatal_error("Failed to setup app: " + *err);
      }
    } else {
      server_ = std::make_unique<HeadlessServer>(bridge_, *pages_, context_.assets);
      try {
        server_->start(options_.port);
      } catch (const std::exception& e) { fatal_error(std::string("Failed to setup app: ") + e.what()); }
      // The address is read after start(), because with port 0 the real port is not known earlier.
      // std::endl flushes, so a program reading this output through a pipe gets the line at once.
      std::cout << "Quorvane: " << server_->start_url() << std::endl;
      if (options_.open) open_in_browser(server_->start_url());
    }
    if (setup_ != nullptr) setup_(app_);
  }

  // The URL is passed as an argument of its own with no shell in between, so characters such as
  // '&' keep their plain meaning. A failed start is only reported; the server keeps running.
  static void open_in_browser(const std::string& url) {
    gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(url.c_str()), nullptr};
    GError* error = nullptr;
    if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error)) {
      std::cerr << "Quorvane: could not open a browser: " << error->message << std::endl;
      g_error_free(error);
    }
  }

  // Members are initialised in the order of declaration. bridge_ dereferences the shared pointers
  // and window_mode_ reads options_, so both must stay below them; server_ is given bridge_ and
  // comes last, so it is destroyed first.
  Options options_;
  GeneratedContext context_;
  std::shared_ptr<PageTable> pages_;
  std::shared_ptr<Runtime> runtime_;
  std::shared_ptr<FacilityRegistry> registry_;
  std::shared_ptr<SharedState> state_;
  std::shared_ptr<AppHandle> app_;
  SetupHook setup_;
  Bridge bridge_;
  bool window_mode_;
  std::unique_ptr<HeadlessServer> server_;
};

}  // namespace

AppBuilder::AppBuilder(Options options)
    : options_(std::move(options)),
      pages_(std::make_shared<PageTable>()),
      runtime_(std::make_shared<Runtime>()),
      registry_(std::make_shared<FacilityRegistry>()) {
  // HostApp keeps a plain reference to the page table, so the table has to outlive it.
  env_.app = std::make_shared<HostApp>(resolve_folders(), *pages_);
  env_.runtime = runtime_.get();
  // Facilities see pages as text, so the adapter turns the page number into a string. It captures
  // the shared pointer, which keeps the table alive as long as this function exists.
  env_.on_page_closed = [pages = pages_](HostEnv::PageObserver observer) {
    pages->on_close([observer = std::move(observer)](PageId page) { observer(std::to_string(page)); });
  };
  env_.folders = env_.app->folders();
  env_.mode = wants_window(options_) ? HostMode::Window : HostMode::Headless;
  register_event_operations(*registry_, *pages_);
}

AppBuilder::~AppBuilder() = default;

void AppBuilder::manage(std::shared_ptr<SharedState> state) {
  if (state_) throw std::logic_error("shared state registered twice");
  state_ = std::move(state);
}

// The context is moved in while the shared parts are copied, so the builder still holds its own
// references afterwards. A null state passed to manage() is also caught here.
std::unique_ptr<Application> AppBuilder::build(GeneratedContext context) {
  if (!state_) throw std::runtime_error("no shared state registered");
  if (commands_ == nullptr) throw std::runtime_error("no command handler installed");
  if (!context.assets) throw std::runtime_error("no web content");
  return std::make_unique<RunningApp>(options_, std::move(context), pages_, runtime_, registry_, state_, env_.app,
                                      setup_, commands_);
}

}  // namespace quorvane::host
