/*
 * Holds the fixed list of commands that can be invoked by name, with the arguments each takes and
 * the function that runs it. The constant arrays describe arguments by key and kind; each entry
 * views one of them, and several commands may view the same one. The list is built on the first
 * call to table() and stays unchanged, so views and pointers into it remain good for the life of
 * the program. The dispatcher looks a name up with find_command, checks the payload against the
 * entry's arguments, then calls the body that matches its run mode.
 */
#include "lib/dispatch/command_table.h"

#include "commands/accounting/accounting_commands.h"
#include "commands/marketplace/marketplace_commands.h"
#include "commands/portal/portal_commands.h"
#include "commands/printer/printer_commands.h"
#include "commands/shipping/shipping_commands.h"
#include "commands/slicer/slicer_commands.h"
#include "commands/system/system_commands.h"

#include <array>

namespace quorvane {
namespace {

using K = ArgKind;
// Third field of an ArgSpec. An argument marked so may be missing or null; check_arguments then
// skips it without looking at its kind or its check function.
constexpr bool opt = true;

// With no specs there is nothing to reject: check_arguments accepts any payload for these
// commands, raw bytes included.
constexpr std::array<ArgSpec, 0> no_args{};
// The first key matters beyond its own check: a bytes payload is refused with a text that names
// it, here printerId.
constexpr std::array poll_once_args{ArgSpec{"printerId", K::Text}, ArgSpec{"protocol", K::Text, opt},
                                    ArgSpec{"baseUrl", K::Text, opt}, ArgSpec{"apiKey", K::Text, opt}};
// Stricter than the single poll: protocol and baseUrl must be given here, while there they may be
// left out.
constexpr std::array start_polling_args{ArgSpec{"printerId", K::Text}, ArgSpec{"protocol", K::Text},
                                        ArgSpec{"baseUrl", K::Text}, ArgSpec{"apiKey", K::Text, opt},
                                        ArgSpec{"intervalSecs", K::U64, opt}};
// Shared by stop_printer_polling and disconnect_bambu_mqtt, so a change here alters what both
// accept.
constexpr std::array printer_id_args{ArgSpec{"printerId", K::Text}};
constexpr std::array bambu_args{ArgSpec{"printerId", K::Text}, ArgSpec{"host", K::Text}, ArgSpec{"serial", K::Text},
                                ArgSpec{"accessCode", K::Text}};
constexpr std::array executable_args{ArgSpec{"executablePath", K::Text}};
constexpr std::array slicer_binary_args{ArgSpec{"slicerBinary", K::Text}};
// Specs are checked in this order and the first failure is the one reported: an empty object gives
// "missing required key slicerBinary", whatever else is absent.
constexpr std::array slice_args{ArgSpec{"slicerBinary", K::Text}, ArgSpec{"profilePath", K::Text},
                                ArgSpec{"stlPath", K::Text}, ArgSpec{"outputPath", K::Text}};
constexpr std::array directory_args{ArgSpec{"directory", K::Text}};
constexpr std::array port_args{ArgSpec{"port", K::U16}};
constexpr std::array email_args{ArgSpec{"customerEmail", K::Text}};
constexpr std::array token_args{ArgSpec{"token", K::Text}};
// The record may come as an object or as an array of its five fields.
constexpr std::array branding_args{ArgSpec{"branding", K::Any, false, &portal::check_portal_branding}};
constexpr std::array validate_args{ArgSpec{"platform", K::Text}, ArgSpec{"credentials", K::Text}};
// The invoice has no check function here, unlike the branding record, so its inner shape is left
// to the command body.
constexpr std::array export_args{ArgSpec{"platform", K::Text}, ArgSpec{"credentials", K::Text},
                                 ArgSpec{"invoice", K::Any}, ArgSpec{"externalId", K::Text, opt}};
constexpr std::array allegro_args{ArgSpec{"url", K::Text}, ArgSpec{"authHeader", K::Text}};
constexpr std::array ebay_args{ArgSpec{"url", K::Text}, ArgSpec{"authHeader", K::Text}, ArgSpec{"body", K::Text, opt}};
// Here authHeader may be left out, while the two marketplace lists above require it.
constexpr std::array etsy_args{ArgSpec{"url", K::Text}, ArgSpec{"authHeader", K::Text, opt},
                               ArgSpec{"body", K::Text, opt}};
constexpr std::array request_args{ArgSpec{"platform", K::Text}, ArgSpec{"method", K::Text}, ArgSpec{"url", K::Text},
                                  ArgSpec{"headers", K::TextMap}, ArgSpec{"body", K::Text, opt}};
constexpr std::array platform_args{ArgSpec{"platform", K::Text}};
// Both keys are checked before the body runs. The variant below has only the presence of "args"
// itself enforced, so its body must cope with missing members.
constexpr std::array label_args{ArgSpec{"orderId", K::Text}, ArgSpec{"carrier", K::Text}};
// Taken whole and read by the command itself: a non-object reads as all members absent.
constexpr std::array label_real_args{ArgSpec{"args", K::Any}};
constexpr std::array download_args{ArgSpec{"url", K::Text}, ArgSpec{"expectedChecksum", K::Text},
                                   ArgSpec{"savePath", K::Text}};
constexpr std::array rollback_args{ArgSpec{"currentPath", K::Text}, ArgSpec{"backupPath", K::Text}};
constexpr std::array notification_args{ArgSpec{"title", K::Text}, ArgSpec{"body", K::Text}};
constexpr std::array env_var_args{ArgSpec{"name", K::Text}};
// Takes one list under "names", where the singular command takes one text under "name"; the keys
// are not interchangeable.
constexpr std::array env_vars_args{ArgSpec{"names", K::TextList}};
constexpr std::array path_args{ArgSpec{"path", K::Text}};

// Leaves the inline body null. The dispatcher picks the body by the run mode alone and does not
// test the pointer, so mode and body must be set together, as these two helpers do.
CommandEntry task(std::string_view name, std::span<const ArgSpec> args, TaskBody body) {
  return CommandEntry{name, RunsOn::Task, args, nullptr, body};
}
// The body runs inside dispatch_command and holds up its caller until it returns, so it suits
// short work only.
CommandEntry inline_cmd(std::string_view name, std::span<const ArgSpec> args, InlineBody body) {
  return CommandEntry{name, RunsOn::Inline, args, body, nullptr};
}

// A local static is built once, even when several threads make the first call together. The size
// is written out: a 36th entry does not compile until it is raised, while a size larger than the
// list leaves empty entries at the end.
const std::array<CommandEntry, 35>& table() {
  static const std::array<CommandEntry, 35> t{
      task("scan_lan_printers", no_args, &printer::scan_lan_printers),
      task("poll_printer_once", poll_once_args, &printer::poll_printer_once),
      task("start_printer_polling", start_polling_args, &printer::start_printer_polling),
      task("stop_printer_polling", printer_id_args, &printer::stop_printer_polling),
      task("stop_all_printer_polling", no_args, &printer::stop_all_printer_polling),
      task("connect_bambu_mqtt", bambu_args, &printer::connect_bambu_mqtt),
      task("disconnect_bambu_mqtt", printer_id_args, &printer::disconnect_bambu_mqtt),
      inline_cmd("find_slicer_installations", no_args, &slicer::find_slicer_installations),
      task("scan_slicer_printers", no_args, &slicer::scan_slicer_printers),
      task("launch_slicer", executable_args, &slicer::launch_slicer),
      task("get_slicer_version", slicer_binary_args, &slicer::get_slicer_version),
      task("slice_model", slice_args, &slicer::slice_model),
      task("watch_gcode_directory", directory_args, &slicer::watch_gcode_directory),
      task("start_customer_portal", port_args, &portal::start_customer_portal),
      task("stop_customer_portal", no_args, &portal::stop_customer_portal),
      task("register_portal_session", email_args, &portal::register_portal_session),
      task("revoke_portal_session", token_args, &portal::revoke_portal_session),
      task("set_portal_branding", branding_args, &portal::set_portal_branding),
      task("validate_accounting_connection", validate_args, &accounting::validate_accounting_connection),
      task("export_invoice_to_platform", export_args, &accounting::export_invoice_to_platform),
      task("allegro_post", allegro_args, &marketplace::allegro_post),
      task("ebay_post", ebay_args, &marketplace::ebay_post),
      task("etsy_post", etsy_args, &marketplace::etsy_post),
      task("marketplace_request", request_args, &marketplace::marketplace_request),
      task("sync_marketplace", platform_args, &marketplace::sync_marketplace),
      task("generate_shipping_label", label_args, &shipping::generate_shipping_label),
      task("generate_shipping_label_real", label_real_args, &shipping::generate_shipping_label_real),
      task("check_for_update", no_args, &system::check_for_update),
      task("download_update", download_args, &system::download_update),
      task("rollback_update", rollback_args, &system::rollback_update),
      task("show_system_notification", notification_args, &system::show_system_notification),
      inline_cmd("get_env_var", env_var_args, &system::get_env_var),
      inline_cmd("get_env_vars", env_vars_args, &system::get_env_vars),
      inline_cmd("check_path_exists", path_args, &system::check_path_exists),
      inline_cmd("get_api_port", no_args, &system::get_api_port),
  };
  return t;
}

}  // namespace

// The span views the static array, so callers may keep it and the entries it shows.
std::span<const CommandEntry> command_table() { return table(); }

// The bounds come from the table itself: "etsy_post" has 9 characters and
// "validate_accounting_connection" has 30. A new command with a shorter or longer name needs them
// widened, or it is never found.
const CommandEntry* find_command(std::string_view name) {
  // Names run from 9 to 30 characters; anything else is not a command.
  if (name.size() < 9 || name.size() > 30) return nullptr;
  for (const CommandEntry& e : table()) {
    // Whole names must match: "get_env_var" has 11 characters and "get_env_vars" 12, so neither is
    // taken for the other. Upper and lower case differ. The first match wins, so a repeated name
    // further down would be unreachable.
    if (e.name.size() == name.size() && e.name == name) return &e;
  }
  // The dispatcher turns this null into a false return, leaving the invocation for its caller to
  // answer.
  return nullptr;
}

}  // namespace quorvane
