/*
 * Polls one OctoPrint or Moonraker printer over HTTP and reduces the answer to a flat JSON status
 * record. A poll picks the branch by protocol, fetches JSON with get_json and hands the parsed
 * body to the matching mapping function, which reads values through lookups that tolerate missing
 * members. Both mappings and the fixed offline and unknown records end in one builder, so the
 * record has the same keys whatever happened. The connection passed in is the only state that
 * outlives a poll.
 */
#include "commands/printer/status_poll.h"

#include "lib/response_json.h"
#include "lib/http_client.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace quorvane::printer {
namespace {

using nlohmann::json;

// The member at `path`, or null when any step is missing or not an object.
const json* member(const json& j, std::initializer_list<const char*> path) {
  // The result points into `j`, so it is valid only while that document lives unchanged. An empty
  // path gives `j` itself.
  const json* cur = &j;
  for (const char* key : path) {
    if (!cur->is_object()) return nullptr;
    auto it = cur->find(key);
    if (it == cur->end()) return nullptr;
    cur = &*it;
  }
  return cur;
}

std::optional<double> number_at(const json& j, std::initializer_list<const char*> path) {
  const json* v = member(j, path);
  // Integers count as numbers too, so 210 reads as 210.0; a numeric string such as "210" counts as
  // absent.
  if (v == nullptr || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

// A flag that is missing or not a boolean counts as unset, so 1 or "true" does not switch a status
// on.
bool flag(const json& flags, const char* name) {
  auto it = flags.find(name);
  return it != flags.end() && it->is_boolean() && it->get<bool>();
}

json opt_number(const std::optional<double>& v) { return v ? json(*v) : json(nullptr); }

// Every record passes through here, which keeps the key set fixed: a value that isn't known is
// passed as null and never dropped.
json record(const std::string& id, const std::string& status, json progress, json nozzle, json bed, json job_name,
            json minutes) {
  json r = json::object();
  r["job_name"] = std::move(job_name);
  r["printer_id"] = id;
  r["progress"] = std::move(progress);
  r["remaining_minutes"] = std::move(minutes);
  r["status"] = status;
  r["temperature_bed"] = std::move(bed);
  r["temperature_nozzle"] = std::move(nozzle);
  return r;
}

json fixed_record(const std::string& id, const char* status) {
  return record(id, status, 0, nullptr, nullptr, nullptr, nullptr);
}

// GET with "Accept: application/json"; the parsed body of a 2xx answer, else nothing.
boost::asio::awaitable<std::optional<json>> get_json(const HttpClient& client, HttpConnection& connection,
                                                     const std::string& url,
                                                     const std::optional<std::string>& api_key) {
  // `req` and the reference parameters must stay alive until the send finishes; the caller ensures
  // the latter by awaiting this coroutine at once.
  HttpRequest req;
  req.url = url;
  req.headers.emplace_back("Accept", "application/json");
  req.max_body_bytes = kDefaultMaxBodyBytes;
  if (api_key) req.headers.emplace_back("X-Api-Key", *api_key);  // an empty key is still sent
  auto sending = client.send(req, connection);
  auto outcome = co_await std::move(sending);
  auto* resp = std::get_if<HttpResponse>(&outcome);
  // A transport failure, a status outside 200 to 299 and, below, a body that doesn't parse all
  // collapse into "nothing", so callers can't tell them apart.
  if (resp == nullptr || resp->status < 200 || resp->status > 299) co_return std::nullopt;
  auto body = response_json(*resp);
  if (auto* value = std::get_if<json>(&body)) co_return std::move(*value);
  co_return std::nullopt;
}

}  // namespace

json offline_status(const std::string& printer_id) { return fixed_record(printer_id, "offline"); }
json unknown_status(const std::string& printer_id) { return fixed_record(printer_id, "unknown"); }

// Converting NaN or an out-of-range double to an integer is undefined behaviour, so those cases
// must be settled before the cast. For example 90 s is 1.5 and gives 2, while 80 s is 1.33 and
// gives 1.
std::int64_t whole_minutes(double seconds) {
  const double m = std::round(seconds / 60.0);
  if (std::isnan(m)) return 0;
  // 2^63 is exactly representable; anything at or above it saturates.
  if (m >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  // -2^63 itself fits the type, so returning the minimum for it changes nothing.
  if (m <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(m);
}

json octoprint_record(const std::string& id, const json& printer, const json* job) {
  std::string status = "idle";
  const json* flags = member(printer, {"state", "flags"});
  if (flags != nullptr && flags->is_object()) {
    // The order decides when several flags are set: error wins over paused, and paused over
    // printing. With none set the status stays "idle".
    if (flag(*flags, "error") || flag(*flags, "closedOrError")) status = "error";
    else if (flag(*flags, "paused")) status = "paused";
    else if (flag(*flags, "printing")) status = "printing";
  }
  const auto nozzle = number_at(printer, {"temperature", "tool0", "actual"});
  const auto bed = number_at(printer, {"temperature", "bed", "actual"});
  double progress = 0.0;
  json job_name = nullptr, minutes = nullptr;
  // Without a job answer the progress stays 0.0 and the name and minutes stay null, while the
  // status and temperatures from the printer answer are still reported.
  if (job != nullptr) {
    // This value is used as a percentage as it stands, unlike Moonraker's fraction, which is
    // multiplied by 100.
    progress = number_at(*job, {"progress", "completion"}).value_or(0.0);
    if (const json* name = member(*job, {"job", "file", "name"}); name != nullptr && name->is_string())
      job_name = *name;
    if (auto left = number_at(*job, {"progress", "printTimeLeft"})) minutes = whole_minutes(*left);
  }
  return record(id, status, std::clamp(progress, 0.0, 100.0), opt_number(nozzle), opt_number(bed), std::move(job_name),
                std::move(minutes));
}

json moonraker_record(const std::string& id, const json& body) {
  const json* st = member(body, {"result", "status"});
  // A body without an object at result.status still counts as an answer and gives "idle", not
  // "offline".
  if (st == nullptr || !st->is_object()) return record(id, "idle", 0.0, nullptr, nullptr, nullptr, nullptr);
  std::string status = "idle";
  const json* stats = member(*st, {"print_stats"});
  if (stats != nullptr) {
    const json* state = member(*stats, {"state"});
    // A missing or non-string state becomes "standby", which matches none of the words below and
    // so leaves "idle", as does any other unlisted word.
    const std::string word = state != nullptr && state->is_string() ? state->get<std::string>() : "standby";
    if (word == "printing") status = "printing";
    else if (word == "paused") status = "paused";
    else if (word == "error" || word == "cancelled") status = "error";
  }
  const auto nozzle = number_at(*st, {"extruder", "temperature"});
  const auto bed = number_at(*st, {"heater_bed", "temperature"});
  double progress = 0.0;
  // The printer reports a fraction: 0.42 becomes 42, and 1.2 is clamped to 100.
  if (auto p = number_at(*st, {"display_status", "progress"})) progress = std::clamp(*p * 100.0, 0.0, 100.0);
  json job_name = nullptr, minutes = nullptr;
  if (stats != nullptr) {
    const json* file = member(*stats, {"filename"});
    if (file != nullptr && file->is_string() && !file->get_ref<const std::string&>().empty()) job_name = *file;
    const auto duration = number_at(*stats, {"print_duration"});
    // The remaining time is extrapolated from the time spent, so it needs progress above 1
    // percent; that also rules out a division by zero. With 600 s spent at 25 percent the total is
    // 2400 s, which leaves 1800 s, or 30 minutes.
    if (progress > 1.0 && duration && *duration > 0.0) {
      const double total = *duration / (progress / 100.0);
      minutes = whole_minutes(std::max(0.0, total - *duration));
    }
  }
  return record(id, status, progress, opt_number(nozzle), opt_number(bed), std::move(job_name), std::move(minutes));
}

boost::asio::awaitable<json> poll_printer_status(const std::string& printer_id,
                                                 const std::optional<std::string>& protocol,
                                                 const std::optional<std::string>& base_url,
                                                 const std::optional<std::string>& api_key) {
  // It lives in this coroutine's frame, so it outlasts the inner poll awaited below.
  HttpConnection connection;  // the two requests of one OctoPrint poll share it
  auto polling = poll_printer_status(connection, printer_id, protocol, base_url, api_key);
  co_return co_await std::move(polling);
}

boost::asio::awaitable<json> poll_printer_status(HttpConnection& connection, const std::string& printer_id,
                                                 const std::optional<std::string>& protocol,
                                                 const std::optional<std::string>& base_url,
                                                 const std::optional<std::string>& api_key) {
  std::string base = base_url.value_or("");
  while (!base.empty() && base.back() == '/') base.pop_back();
  // "unknown" means that the printer isn't configured well enough to ask; no request is made.
  if (!protocol || protocol->empty() || base.empty()) co_return unknown_status(printer_id);
  auto built = http_client_with_timeout(5);
  auto* client = std::get_if<HttpClient>(&built);
  if (client == nullptr) co_return offline_status(printer_id);

  if (*protocol == "octoprint") {
    const std::string printer_url = base + "/api/printer", job_url = base + "/api/job";
    auto printer = co_await get_json(*client, connection, printer_url, api_key);
    // The printer answer is essential, so its failure ends the poll before the job request; a
    // failed job request only passes null on.
    if (!printer) co_return offline_status(printer_id);
    auto job = co_await get_json(*client, connection, job_url, api_key);
    co_return octoprint_record(printer_id, *printer, job ? &*job : nullptr);
  }
  if (*protocol == "moonraker") {
    const std::string url = base + "/printer/objects/query?print_stats&extruder&heater_bed&display_status";
    const std::optional<std::string> no_key;  // Moonraker is asked without the API key
    auto body = co_await get_json(*client, connection, url, no_key);
    if (!body) co_return offline_status(printer_id);
    co_return moonraker_record(printer_id, *body);
  }
  // A protocol that is set but not recognised gives "offline", not "unknown". The comparison is
  // case-sensitive.
  co_return offline_status(printer_id);
}

}  // namespace quorvane::printer
