// Child processes: only programs the shell scope admits (the sidecars, and
// for spawn the slicers found by detection or picked in a dialog), started
// with an argument vector, never through a shell.
#include "host/acl/slicer_arguments.h"
#include "host/facilities/facility_parts.h"
#include "host/facilities/shell/child_env.h"
#include "host/facilities/shell/child_process.h"
#include "host/facilities/support/facility_support.h"

#include <atomic>
#include <csignal>
#include <condition_variable>

namespace quorvane::host {
namespace fs = std::filesystem;
namespace {

// What shell|execute keeps of a child's output, both streams together.
constexpr std::size_t kMaxExecuteOutput = 16u << 20;
// A child run to its end without a time-out of the page's is ended at this.
constexpr std::chrono::minutes kDefaultExecuteTimeout{10};

SpawnRequest read_request(const Scopes& scopes, const FacilityCall& c) {
  SpawnRequest r;
  bool sidecar = false;
  auto program = scopes.check_program(c.op, arg_text(c.args, "program"), &sidecar);
  if (auto* refusal = std::get_if<std::string>(&program)) throw FacilityError(*refusal);
  r.program = std::get<fs::path>(program);
  r.args = arg_text_list(c.args, "args");
  if (!sidecar) {
    if (auto refusal = slicer_arguments_refusal(r.args)) throw FacilityError(*refusal);
  }
  r.owner = c.page;
  if (auto cwd = opt_text(c.args, "cwd")) {
    std::error_code ec;
    if (!fs::path(*cwd).is_absolute() || !fs::is_directory(*cwd, ec)) {
      throw FacilityError("working folder does not exist: " + *cwd);
    }
    r.cwd = *cwd;
  }
  if (auto ms = opt_u64(c.args, "timeoutMs")) {
    if (*ms == 0) throw FacilityError("argument timeoutMs must be at least 1");
    r.timeout = std::chrono::milliseconds(std::min<std::uint64_t>(*ms, 7ull * 86'400'000));
  }
  if (c.args.contains("env") && c.args["env"].is_object()) {
    for (const auto& [k, v] : c.args["env"].items()) {
      if (!v.is_string() || k.empty() || k.find('=') != std::string::npos) {
        throw FacilityError("argument env must map names to texts");
      }
      if (auto refusal = child_env_refusal(k)) throw FacilityError(*refusal);
      r.env[k] = v.get<std::string>();
    }
  }
  return r;
}

nlohmann::ordered_json exit_json(const ChildExit& e) {
  nlohmann::ordered_json out;
  out["code"] = e.code ? nlohmann::ordered_json(*e.code) : nlohmann::ordered_json(nullptr);
  out["signal"] = e.signal ? nlohmann::ordered_json(*e.signal) : nlohmann::ordered_json(nullptr);
  out["timedOut"] = e.timed_out;
  return out;
}

}  // namespace

void register_shell_facility(FacilityRegistry& registry, const HostEnv& env, ScopesPtr scopes) {
  // A child that exits while we write its stdin must give an error, not end us.
  std::signal(SIGPIPE, SIG_IGN);
  auto children = std::make_shared<ChildTable>();
  auto app = env.app;
  // A page that goes takes its children with it.
  if (env.on_page_closed) env.on_page_closed([children](const std::string& page) { children->end_owned_by(page); });

  registry.add("shell|spawn", blocking_handler(env.runtime, [scopes, children, app](const FacilityCall& c) {
                 SpawnRequest r = read_request(*scopes, c);
                 auto event = opt_text(c.args, "event").value_or("");
                 // The page names the event before spawning so no line is lost; the prefix
                 // keeps it from posing as one of the core's events.
                 if (!event.empty() && event.rfind("shell://child/", 0) != 0) {
                   throw FacilityError("spawn event must start with shell://child/");
                 }
                 static std::atomic<std::uint64_t> next{1};
                 auto name = std::make_shared<const std::string>(
                     event.empty() ? "shell://child/" + std::to_string(next++) : event);
                 ChildOutput out;
                 out.on_line = [app, name](bool is_stderr, std::string line) {
                   app->emit(*name, {{"type", is_stderr ? "stderr" : "stdout"}, {"data", std::move(line)}});
                 };
                 out.on_exit = [app, name](ChildExit e) {
                   nlohmann::json payload = exit_json(e);
                   payload["type"] = "terminated";
                   app->emit(*name, payload);
                 };
                 int pid = children->spawn(r, std::move(out));
                 return nlohmann::ordered_json{{"pid", pid}, {"event", *name}};
               }));

  registry.add("shell|execute", blocking_handler(env.runtime, [scopes, children](const FacilityCall& c) {
                 SpawnRequest r = read_request(*scopes, c);
                 if (!r.timeout) r.timeout = kDefaultExecuteTimeout;
                 struct Result {
                   std::mutex m;
                   std::condition_variable cv;
                   std::string out, err;
                   std::optional<ChildExit> exit;
                   int pid = 0;
                   bool overflowed = false;
                 };
                 auto result = std::make_shared<Result>();
                 ChildOutput out;
                 // Past the bound the child is ended: what it says is no longer kept.
                 out.on_line = [result](bool is_stderr, std::string line) {
                   std::lock_guard lk(result->m);
                   if (result->overflowed) return;
                   if (result->out.size() + result->err.size() + line.size() + 1 > kMaxExecuteOutput) {
                     result->overflowed = true;
                     if (result->pid > 0) ::kill(-result->pid, SIGKILL);
                     return;
                   }
                   (is_stderr ? result->err : result->out) += line + "\n";
                 };
                 out.on_exit = [result](ChildExit e) {
                   std::lock_guard lk(result->m);
                   result->exit = e;
                   result->cv.notify_all();
                 };
                 const int pid = children->spawn(r, std::move(out));
                 std::unique_lock lk(result->m);
                 result->pid = pid;
                 if (result->overflowed && !result->exit) ::kill(-pid, SIGKILL);
                 result->cv.wait(lk, [&] { return result->exit.has_value(); });
                 if (result->overflowed) {
                   throw FacilityError("the output of " + r.program.string() + " passed the bound of " +
                                       std::to_string(kMaxExecuteOutput) + " bytes; it was ended");
                 }
                 nlohmann::ordered_json reply = exit_json(*result->exit);
                 reply["stdout"] = result->out;
                 reply["stderr"] = result->err;
                 return reply;
               }));

  // A spawned child is a resource of the page, named by its pid: closing it
  // ends the child and what it started, and answers once it is reaped.
  registry.add("resources|close", blocking_handler(env.runtime, [children](const FacilityCall& c) {
                 auto rid = opt_u64(c.args, "rid");
                 if (!rid || *rid > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) {
                   throw FacilityError("missing argument rid");
                 }
                 children->stop(static_cast<int>(*rid));
                 return nlohmann::ordered_json(nullptr);
               }));

  registry.add("shell|stdin_write", blocking_handler(env.runtime, [children](const FacilityCall& c) {
                 auto pid = opt_u64(c.args, "pid");
                 if (!pid) throw FacilityError("missing argument pid");
                 std::string bytes = c.args.contains("dataBase64") ? base64_decode(arg_text(c.args, "dataBase64"))
                                                                   : arg_text(c.args, "data");
                 children->write_stdin(static_cast<int>(*pid), bytes);
                 return nlohmann::ordered_json(nullptr);
               }));
}

}  // namespace quorvane::host
