#include "host/assets/assets.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace quorvane::host {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class EmbeddedSource : public AssetSource {
 public:
  std::optional<Asset> find(std::string_view url_path) const override {
    auto path = normalise_asset_path(url_path);
    if (!path) return std::nullopt;
    for (const auto& [name, bytes] : embedded_assets()) {
      if (name == *path) return Asset{content_type_for(name), std::string(bytes)};
    }
    return std::nullopt;
  }
};

class DirectorySource : public AssetSource {
 public:
  explicit DirectorySource(std::filesystem::path root) {
    std::error_code ec;
    root_ = std::filesystem::weakly_canonical(root, ec);
    if (ec) root_ = std::move(root);
  }

  std::optional<Asset> find(std::string_view url_path) const override {
    auto path = normalise_asset_path(url_path);
    if (!path) return std::nullopt;
    std::error_code ec;
    // Canonical form resolves symbolic links, so a link cannot lead out of the root.
    auto file = std::filesystem::canonical(root_ / path->substr(1), ec);
    if (ec || !inside_root(file) || !std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Asset{content_type_for(*path), std::move(bytes)};
  }

 private:
  bool inside_root(const std::filesystem::path& p) const {
    auto r = root_.begin();
    auto q = p.begin();
    for (; r != root_.end(); ++r, ++q) {
      if (q == p.end() || *r != *q) return false;
    }
    return true;
  }

  std::filesystem::path root_;
};

}  // namespace

std::optional<std::string> normalise_asset_path(std::string_view url_path) {
  url_path = url_path.substr(0, url_path.find_first_of("?#"));
  if (url_path.empty() || url_path.front() != '/') return std::nullopt;
  std::string out;
  out.reserve(url_path.size());
  for (std::size_t i = 0; i < url_path.size(); ++i) {
    char c = url_path[i];
    if (c == '%') {
      if (i + 2 >= url_path.size()) return std::nullopt;
      int hi = hex_value(url_path[i + 1]);
      int lo = hex_value(url_path[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    if (c == '\0' || c == '\\') return std::nullopt;
    out.push_back(c);
  }
  // Any ".." segment is refused outright rather than resolved.
  std::size_t start = 0;
  while (start <= out.size()) {
    auto end = out.find('/', start);
    if (end == std::string::npos) end = out.size();
    if (out.compare(start, end - start, "..") == 0) return std::nullopt;
    start = end + 1;
  }
  if (out.back() == '/') out += "index.html";
  return out;
}

std::unique_ptr<AssetSource> embedded_asset_source() { return std::make_unique<EmbeddedSource>(); }

std::unique_ptr<AssetSource> directory_asset_source(std::filesystem::path root) {
  return std::make_unique<DirectorySource>(std::move(root));
}

}  // namespace quorvane::host
