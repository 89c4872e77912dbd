// The four inline queries about the machine: environment variables, whether a
// path exists, and the fixed API port.
#include "commands/system/system_commands.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace quorvane::system {
namespace {

// Strict UTF-8 check: values that are not valid Unicode count as unset.
bool valid_utf8(const std::string& s) {
  size_t i = 0;
  const auto* b = reinterpret_cast<const unsigned char*>(s.data());
  while (i < s.size()) {
    unsigned c = b[i];
    size_t n;
    // Smallest code point that needs this sequence length. C0 AF decodes to 0x2F, which is below
    // 0x80, so it is refused as overlong.
    unsigned min;
    if (c < 0x80) {
      ++i;
      continue;
    }
    if ((c & 0xE0) == 0xC0) {
      n = 1;
      min = 0x80;
      c &= 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      min = 0x800;
      c &= 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      min = 0x10000;
      c &= 0x07;
    } else return false;
    for (size_t k = 1; k <= n; ++k) {
      // The length test comes first so that a sequence cut off at the end of the text is refused
      // without reading past it.
      if (i + k >= s.size() || (b[i + k] & 0xC0) != 0x80) return false;
      c = (c << 6) | (b[i + k] & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

}  // namespace

std::optional<std::string> read_env_var(const std::string& name) {
  // getenv stops at the first NUL, so "PATH\0x" would otherwise be answered with the value of
  // PATH. A '=' separates name from value in the environment and cannot be part of a name.
  if (name.empty() || name.find('\0') != std::string::npos || name.find('=') != std::string::npos) {
    return std::nullopt;
  }
  const char* v = std::getenv(name.c_str());
  if (v == nullptr) return std::nullopt;
  std::string value(v);
  if (!valid_utf8(value)) return std::nullopt;
  return value;
}

bool path_exists(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  struct stat st {};
  // A dangling link therefore counts as missing, as does a path that cannot be reached for lack of
  // permission.
  return ::stat(path.c_str(), &st) == 0;  // follows links; no need to open the object
}

nlohmann::ordered_json get_env_var(CommandContext&, const CommandArgs& args) {
  auto v = read_env_var(args.text("name"));
  // An unset variable and one with invalid UTF-8 both answer null.
  return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

nlohmann::ordered_json get_env_vars(CommandContext&, const CommandArgs& args) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& name : args.text_list("names")) {
    // Names without a usable value are left out instead of being set to null. The plain json
    // object sorts its keys, so the answer is in name order, not request order, and a repeated
    // name appears once.
    if (auto v = read_env_var(name)) out[name] = *v;
  }
  return out;
}

nlohmann::ordered_json check_path_exists(CommandContext&, const CommandArgs& args) {
  return path_exists(args.text("path"));
}

nlohmann::ordered_json get_api_port(CommandContext&, const CommandArgs&) { return 47321; }

}  // namespace quorvane::system
