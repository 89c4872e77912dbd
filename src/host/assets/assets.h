#pragma once
#include "host/assets/embedded_file.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace quorvane::host {

// The encodings a client takes besides the identity (from its Accept-Encoding).
struct AcceptedEncodings {
  bool brotli = false;
  bool gzip = false;
};

// Reads an Accept-Encoding header: "br" and "gzip" (also "*") unless given q=0.
AcceptedEncodings parse_accept_encoding(std::string_view header);

// One file of the web content, ready to serve.
struct Asset {
  std::string_view content_type;
  std::string bytes;
  std::string_view encoding;  // "" (identity), "br" or "gzip": how `bytes` are coded
  std::string etag;           // strong validator of these bytes, quoted
  bool has_variants = false;  // other codings exist, so the reply varies by Accept-Encoding
};

// Serves the interface's files by URL path ("/", "/index.html", "/assets/x.js").
// The build writes a brotli and a gzip copy beside each compressible file
// ("x.js.br", "x.js.gz"); a client that accepts one gets it instead.
class AssetSource {
 public:
  virtual ~AssetSource() = default;
  // The file for `url_path`, or nullopt when there is none. "/" means "/index.html";
  // a query or fragment is ignored.
  std::optional<Asset> find(std::string_view url_path) const { return find(url_path, AcceptedEncodings{}); }
  virtual std::optional<Asset> find(std::string_view url_path, AcceptedEncodings accepted) const = 0;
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

// Cache-Control for a file: files whose names carry their content's hash (the
// build's "/assets/" folder) never change, so they are kept for a year; every
// other file is checked again each time against its validator.
std::string_view cache_control_for(std::string_view path);

// True when an If-None-Match header names `etag` (or is "*"); weak tags compare
// by their opaque part.
bool etag_matches(std::string_view if_none_match, std::string_view etag);

}  // namespace quorvane::host
