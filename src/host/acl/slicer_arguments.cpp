/*
 * Matches the argument list against two fixed forms, walking it once from left to right, and puts
 * the whole list into the refusal text when neither fits.
 */
#include "host/acl/slicer_arguments.h"

namespace quorvane::host {
namespace {

bool is_value(const std::string& arg) { return !arg.empty() && arg[0] != '-'; }

bool is_export(const std::vector<std::string>& args) {
  std::size_t i = 0;
  // Four is the shortest form: the option, "-o", its file and the model.
  if (args.size() < 4 || args[i++] != "--export-gcode") return false;
  while (i + 1 < args.size() && args[i] == "--load" && is_value(args[i + 1])) i += 2;
  if (i + 1 >= args.size() || (args[i] != "-o" && args[i] != "--output") || !is_value(args[i + 1])) return false;
  i += 2;
  // Exactly one argument must remain, so extra ones after the model are refused.
  return i + 1 == args.size() && is_value(args[i]);
}

}  // namespace

std::optional<std::string> slicer_arguments_refusal(const std::vector<std::string>& args) {
  if (args == std::vector<std::string>{"--version"} || is_export(args)) return std::nullopt;
  std::string shown;
  for (const auto& a : args) shown += (shown.empty() ? "" : " ") + a;
  return "a slicer runs only with the slicing commands' arguments, not: " + shown;
}

}  // namespace quorvane::host
