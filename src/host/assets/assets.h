#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace quorvane::host {

// One file of the web content, ready to serve.
struct Asset {
  std::string_view content_type;
  std::string bytes;
};

// Serves the interface's files by URL path ("/", "/index.html", "/assets/x.js").
class AssetSource {
 public:
  virtual ~AssetSource() = default;
  // The file for `url_path`, or nullopt when there is none. "/" means "/index.html";
  // a query or fragment is ignored.
  virtual std::optional<Asset> find(std::string_view url_path) const = 0;
};

// The interface built into the executable at build time.
std::unique_ptr<AssetSource> embedded_asset_source();
// A folder on disk (development): paths cannot leave it, symbolic links included.
std::unique_ptr<AssetSource> directory_asset_source(std::filesystem::path root);

// Content type by file extension; "application/octet-stream" when unknown.
std::string_view content_type_for(std::string_view path);

// Normalises a URL path: strips query and fragment, decodes %XX, maps "/" to
// "/index.html". nullopt for paths with "..", NUL or a bad escape.
std::optional<std::string> normalise_asset_path(std::string_view url_path);

// The generated table of embedded files (path, bytes), from tools/embed-assets.
std::span<const std::pair<std::string_view, std::string_view>> embedded_assets();

}  // namespace quorvane::host
