#include "host/acl/command_scopes.h"

#include "host/acl/url_scope.h"
#include "lib/url_text.h"

#include <array>
#include <filesystem>

namespace quorvane::host {

namespace fs = std::filesystem;

namespace {

// The services of each outbound command, as domains: the fetch scope must
// list the URL too, so only the grant's own entries for them pass.
// An entry without domains admits whatever the fetch scope admits.
struct CommandHosts {
  std::string_view command;
  std::array<std::string_view, 4> domains;
  bool local_network_only = false;
};
constexpr std::array<CommandHosts, 8> kCommandHosts = {{
    {"marketplace_request", {"allegro.pl", "allegrosandbox.pl", "ebay.com", "etsy.com"}},
    {"allegro_post", {"allegro.pl", "allegrosandbox.pl", "", ""}},
    {"ebay_post", {"ebay.com", "", "", ""}},
    {"etsy_post", {"etsy.com", "", "", ""}},
    {"download_update", {"updates.quorvane.app", "", "", ""}},
    {"generate_shipping_label_real", {"", "", "", ""}},
    // Printers are machines of the farm's network, never a service outside it.
    {"start_printer_polling", {"", "", "", ""}, true},
    {"poll_printer_once", {"", "", "", ""}, true},
}};

bool any_domain(const CommandHosts& entry) {
  for (std::string_view domain : entry.domains)
    if (!domain.empty()) return true;
  return false;
}

bool within_domain(std::string_view host, std::string_view domain) {
  if (domain.empty() || host.size() < domain.size()) return false;
  if (host == domain) return true;
  return host.size() > domain.size() && host.substr(host.size() - domain.size()) == domain &&
         host[host.size() - domain.size() - 1] == '.';
}

const std::string* text_at(const nlohmann::json& args, const char* key) {
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it != args.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// True when `path` lies strictly below one of `folders` once resolved.
bool below_any(const fs::path& path, const std::vector<fs::path>& folders, bool follow_last) {
  std::error_code ec;
  const fs::path resolved = resolve_for_scope(fs::absolute(path, ec), follow_last);
  for (const auto& folder : folders) {
    const fs::path base = resolve_for_scope(folder, true);
    if (resolved != base && path_within(resolved, base, true)) return true;
  }
  return false;
}

std::optional<std::string> check_launch(const Scopes& scopes, nlohmann::json& args) {
  const std::string* program = text_at(args, "executablePath");
  if (!program) return std::nullopt;  // the dispatcher refuses the call
  auto admitted = scopes.check_program("shell|spawn", *program);
  if (auto* refusal = std::get_if<std::string>(&admitted)) return "Failed to launch slicer: " + *refusal;
  args["executablePath"] = std::get<fs::path>(admitted).string();
  return std::nullopt;
}

std::optional<std::string> check_download(const Scopes& scopes, const nlohmann::json& args) {
  const std::string* save = text_at(args, "savePath");
  if (!save) return std::nullopt;
  const fs::path updates = scopes.folders().app_data / "updates";
  // The package is written as "<savePath>.part" first: neither may lead outside.
  if (save->empty() || !below_any(*save, {updates}, true) || !below_any(*save + ".part", {updates}, true))
    return "savePath is outside the application's updates folder " + updates.string() + ": " + *save;
  return std::nullopt;
}

std::optional<std::string> check_rollback(const Scopes& scopes, const nlohmann::json& args) {
  const std::vector<fs::path> folders = {scopes.folders().app_data / "updates", scopes.folders().app_data / "backups"};
  for (const char* key : {"currentPath", "backupPath"}) {
    const std::string* path = text_at(args, key);
    if (!path) return std::nullopt;
    // Renames act on a link itself, not on what it points to.
    if (path->empty() || !below_any(*path, folders, false))
      return std::string(key) + " is outside the application's updates and backups folders: " + *path;
  }
  return std::nullopt;
}

// The command's address, judged before anything is sent; the command judges
// each redirect itself through the application handle.
std::optional<std::string> check_url_arg(const Scopes& scopes, std::string_view command, const nlohmann::json& args,
                                         const char* key) {
  const std::string* url = text_at(args, key);
  if (!url) return std::nullopt;  // the command refuses the call
  return check_command_url(scopes, command, *url);
}

// The label is written into "save_dir", made when missing: both answer to the
// file facility's scope.
std::optional<std::string> check_label(const Scopes& scopes, const nlohmann::json& args) {
  const nlohmann::json& label = args.is_object() && args.contains("args") ? args.at("args") : nlohmann::json();
  if (auto refusal = check_url_arg(scopes, "generate_shipping_label_real", label, "url")) return refusal;
  const std::string* dir = text_at(label, "save_dir");
  if (!dir) return std::nullopt;
  if (dir->empty() || !fs::path(*dir).is_absolute()) return "save_dir must be an absolute folder: " + *dir;
  for (const char* op : {"fs|mkdir", "fs|write_file"}) {
    auto admitted = scopes.check_path(op, (fs::path(*dir) / "label.pdf").string());
    if (std::holds_alternative<std::string>(admitted))
      return "save_dir is outside the folders the application may write: " + *dir;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> check_command_url(const Scopes& scopes, std::string_view command, std::string_view url) {
  const std::string refusal = "url not allowed on the configured scope: " + url_for_messages(url);
  for (const auto& entry : kCommandHosts) {
    if (entry.command != command) continue;
    auto admitted = scopes.admit_url("http|fetch", url);
    if (std::holds_alternative<std::string>(admitted)) return refusal;
    auto parsed = parse_url(std::get<AdmittedUrl>(admitted).text);
    if (!parsed) return refusal;
    if (entry.local_network_only) return is_local_network_host(parsed->host) ? std::nullopt : std::optional(refusal);
    if (!any_domain(entry)) return std::nullopt;
    for (std::string_view domain : entry.domains)
      if (within_domain(parsed->host, domain)) return std::nullopt;
    return refusal;
  }
  return std::string(command) + " may not contact any address: " + url_for_messages(url);
}

std::optional<std::string> check_command_args(const Scopes& scopes, std::string_view command, nlohmann::json& args) {
  if (command == "launch_slicer") return check_launch(scopes, args);
  if (command == "download_update") return check_download(scopes, args);
  if (command == "rollback_update") return check_rollback(scopes, args);
  if (command == "allegro_post" || command == "ebay_post" || command == "etsy_post")
    return check_url_arg(scopes, command, args, "url");
  if (command == "generate_shipping_label_real") return check_label(scopes, args);
  if (command == "start_printer_polling" || command == "poll_printer_once")
    return check_url_arg(scopes, command, args, "baseUrl");
  return std::nullopt;
}

}  // namespace quorvane::host
