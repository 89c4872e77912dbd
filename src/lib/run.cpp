#include "lib/run.h"

#include "host/app/application.h"
#include "host/app/fatal.h"
#include "host/acl/scopes.h"
#include "host/facilities/facilities.h"
#include "host/sql/sql_facility.h"
#include "lib/dispatch/dispatcher.h"
#include "lib/test_network.h"
#include "webhook/webhook_server.h"

#include <pthread.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <thread>

namespace quorvane {
namespace {

constexpr std::uint16_t kWebhookPort = 3030;
constexpr std::size_t kContextStack = 8u * 1024u * 1024u;

struct ContextJob {
  const host::Options* options;
  std::optional<host::GeneratedContext> context;
  std::string failure;
};

void* generate_context_thread(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  try {
    job->context = host::generate_context(*job->options);
  } catch (const std::exception& e) { job->failure = e.what(); } catch (...) {
    job->failure = "unknown failure";
  }
  return nullptr;
}

// Builds the embedded context on its own thread with an 8 MiB stack and waits for it.
host::GeneratedContext generate_context_on_big_stack(const host::Options& options) {
  ContextJob job{&options, std::nullopt, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, generate_context_thread, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) host::fatal_error(std::string("unable to create thread with 8MiB stack: ") + std::strerror(rc));
  pthread_setname_np(thread, "generate_context");
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::fprintf(stderr, "the generated context failed during creation: %s\n", job.failure.c_str());
    std::fflush(nullptr);
    std::_Exit(101);
  }
  return std::move(*job.context);
}

}  // namespace

void setup_app(std::shared_ptr<AppHandle> app) {
  try {
    std::thread(webhook::webhook_server_thread, std::move(app), kWebhookPort).detach();
  } catch (const std::system_error& e) { host::fatal_error(std::string("failed to spawn thread: ") + e.what()); }
}

namespace {

int assemble_and_run(const host::Options& options);

}  // namespace

int run(int argc, char** argv) {
  auto parsed = host::parse_options(argc, argv);
  if (auto* error = std::get_if<std::string>(&parsed)) {
    std::cerr << "quorvane: " << *error << "\n" << host::usage_text();
    return 2;
  }
  // Read once, before anything can connect anywhere.
  install_test_network_from_environment();
  try {
    return assemble_and_run(std::get<host::Options>(parsed));
  } catch (const std::exception& e) {
    // A facility that cannot initialise, or anything else that breaks the build.
    host::fatal_error(std::string("error while running the application: ") + e.what());
  }
}

namespace {

int assemble_and_run(const host::Options& options) {
  // 1. The migration list, in version order.
  auto migrations = host::builtin_migrations();
  // 2. The application builder with the host's defaults.
  host::AppBuilder builder(options);
  // 3. The six shared state objects, each empty.
  builder.manage(std::make_shared<SharedState>());
  // 4. The host facilities.
  host::register_facilities(builder.registry(), builder.env());
  // 5. and 6. The set-up hook and the handler of every command.
  builder.setup(&setup_app);
  builder.invoke_handler(&dispatch_command);
  // 7. The SQL facility; the database opens when the interface first loads it.
  // Backups and restores reach the files the file facility's scopes admit.
  auto check_path = [](std::string_view op, std::string_view path) -> std::variant<std::filesystem::path, std::string> {
    auto scopes = host::active_scopes();
    if (!scopes) return std::string("the host's scopes are not set up");
    auto admitted = scopes->check_path(op, path);
    if (auto* refusal = std::get_if<std::string>(&admitted)) return *refusal;
    return std::get<std::filesystem::path>(admitted);
  };
  host::register_sql_facility(builder.registry(), builder.env(), "sqlite:quorvane.db", std::move(migrations),
                              check_path, host::builtin_schema_baseline());
  // 8. The embedded context.
  auto context = generate_context_on_big_stack(options);
  // 9. Build.
  auto app = builder.build(std::move(context));
  // 10. Run the main loop until the window closes.
  return app->run();
}

}  // namespace

}  // namespace quorvane
