#pragma once
#include <span>
#include <string_view>

namespace quorvane::host {

// One file built into the executable (tools/embed-assets writes the table).
struct EmbeddedFile {
  std::string_view path;  // "/index.html", "/assets/index-abc.js", "/assets/index-abc.js.br"
  std::string_view bytes;
  std::string_view sha256;  // hex digest of the bytes
};

// The generated table of embedded files.
std::span<const EmbeddedFile> embedded_assets();

}  // namespace quorvane::host
