#pragma once
// The argument forms a slicer executable (found by detection or picked as a
// slicer) is run with: what the slicing commands pass, nothing else.
#include <optional>
#include <string>
#include <vector>

namespace quorvane::host {

// Nullopt for "--version", or for "--export-gcode", any number of
// "--load <file>", "-o <file>" (or "--output <file>") and the model file, in
// that order; else the refusal text. No value may pass for an option.
std::optional<std::string> slicer_arguments_refusal(const std::vector<std::string>& args);

}  // namespace quorvane::host
