/*
 * Maps the last extension of a path to a content type by searching a small fixed table, without
 * regard to letter case. The views it returns point at string literals, so callers may keep them.
 */
#include "host/assets/assets.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace quorvane::host {

std::string_view content_type_for(std::string_view path) {
  // The row count is part of the type: a new row needs a higher number, or the table does not
  // compile.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTypes{{
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain; charset=utf-8"},
      {".xml", "application/xml"},
      {".stl", "model/stl"},
  }};
  // A dot before the last slash belongs to a folder name. In "/v1.2/readme" the dot is at 3 and
  // the slash at 5, so the file has no extension.
  const auto slash = path.rfind('/');
  const auto dot = path.rfind('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  // Only the text from the last dot counts: "/app.min.js" gives ".js".
  std::string ext(path.substr(dot));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const auto& [e, type] : kTypes) {
    if (e == ext) return type;
  }
  return "application/octet-stream";
}

}  // namespace quorvane::host
