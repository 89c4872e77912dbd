/*
 * Turns a URL path into a servable asset, either from the table built into the executable or from
 * a folder on disk. Both sources take the same path: normalise, require the uncompressed file,
 * then prefer an accepted brotli copy over an accepted gzip one. The content type follows the
 * requested file, while the validator follows the bytes actually chosen. Normalised paths begin
 * with a slash, and the folder source relies on that when it joins them to its root.
 */
#include "host/assets/assets.h"

#include <openssl/evp.h>

#include <fstream>
#include <iterator>
#include <system_error>
#include <unordered_map>

namespace quorvane::host {
namespace {

// The -1 for a character that is no hex digit is what lets normalise_asset_path reject a bad
// escape.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::size_t kEtagDigits = 32;  // 128 bits of the SHA-256: plenty for a validator

std::string etag_of(std::string_view sha256_hex) {
  return "\"" + std::string(sha256_hex.substr(0, kEtagDigits)) + "\"";
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    // The high half of the byte goes first: 0xA3 becomes "a3".
    out.push_back(kHex[digest[i] >> 4]);
    out.push_back(kHex[digest[i] & 15]);
  }
  return out;
}

// The codings to try, best first, for what the client accepts.
struct Coding {
  std::string_view suffix;
  std::string_view name;
};
constexpr Coding kBrotli{".br", "br"};
constexpr Coding kGzip{".gz", "gzip"};

class EmbeddedSource : public AssetSource {
 public:
  EmbeddedSource() {
    // The map's keys are views into the table and its values point at the table's entries, so
    // nothing is copied and the table must outlive this object. For a duplicate path the first
    // entry stays.
    for (const auto& file : embedded_assets()) by_path_.emplace(file.path, &file);
  }

  std::optional<Asset> find(std::string_view url_path, AcceptedEncodings accepted) const override {
    auto path = normalise_asset_path(url_path);
    if (!path) return std::nullopt;
    // The plain file must exist even when a compressed copy would be sent; a copy on its own is
    // not found under the plain name.
    const EmbeddedFile* identity = lookup(*path);
    if (identity == nullptr) return std::nullopt;
    // Both copies are looked up whatever the client accepts, because the reply has to report that
    // variants exist even when it carries the plain bytes.
    const EmbeddedFile* br = lookup(*path + std::string(kBrotli.suffix));
    const EmbeddedFile* gz = lookup(*path + std::string(kGzip.suffix));
    const EmbeddedFile* chosen = identity;
    std::string_view encoding;
    if (accepted.brotli && br != nullptr) {
      chosen = br;
      encoding = kBrotli.name;
    } else if (accepted.gzip && gz != nullptr) {
      chosen = gz;
      encoding = kGzip.name;
    }
    // The type is taken from the plain path, as the ".br" or ".gz" suffix would hide the real
    // extension. The tag is made from the chosen entry's digest, so each coding gets its own
    // validator.
    return Asset{content_type_for(*path), std::string(chosen->bytes), encoding, etag_of(chosen->sha256),
                 br != nullptr || gz != nullptr};
  }

 private:
  const EmbeddedFile* lookup(const std::string& path) const {
    auto it = by_path_.find(path);
    return it == by_path_.end() ? nullptr : it->second;
  }

  std::unordered_map<std::string_view, const EmbeddedFile*> by_path_;
};

class DirectorySource : public AssetSource {
 public:
  // The root is made canonical because inside_root() compares it with canonical file paths. The
  // weak form also accepts a folder that does not exist yet; if it fails, the root is kept as
  // given.
  explicit DirectorySource(std::filesystem::path root) {
    std::error_code ec;
    root_ = std::filesystem::weakly_canonical(root, ec);
    if (ec) root_ = std::move(root);
  }

  std::optional<Asset> find(std::string_view url_path, AcceptedEncodings accepted) const override {
    auto path = normalise_asset_path(url_path);
    if (!path) return std::nullopt;
    auto identity = locate(*path);
    if (!identity) return std::nullopt;
    // The build writes its compressed copies after the file itself: a copy older
    // than the file is left over from an earlier build and not served.
    auto br = locate(*path + std::string(kBrotli.suffix), identity->written);
    auto gz = locate(*path + std::string(kGzip.suffix), identity->written);
    const Located* chosen = &*identity;
    std::string_view encoding;
    if (accepted.brotli && br) {
      chosen = &*br;
      encoding = kBrotli.name;
    } else if (accepted.gzip && gz) {
      chosen = &*gz;
      encoding = kGzip.name;
    }
    // The file can vanish or be unreadable by now, although locate() has just seen it; that counts
    // as not found. The bytes are read and hashed again on each call, so an edited file gets a new
    // tag without a restart.
    std::ifstream in(chosen->file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto etag = etag_of(sha256_hex(bytes));
    return Asset{content_type_for(*path), std::move(bytes), encoding, std::move(etag),
                 br.has_value() || gz.has_value()};
  }

 private:
  struct Located {
    std::filesystem::path file;
    std::filesystem::file_time_type written;
  };

  // A regular file inside the root, optionally no older than `not_before`.
  std::optional<Located> locate(const std::string& path,
                                std::optional<std::filesystem::file_time_type> not_before = std::nullopt) const {
    std::error_code ec;
    // Canonical form resolves symbolic links, so a link cannot lead out of the root.
    auto file = std::filesystem::canonical(root_ / path.substr(1), ec);
    // A missing file already sets ec in canonical(). Folders are turned away here too, since only
    // regular files can be served.
    if (ec || !inside_root(file) || !std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    auto written = std::filesystem::last_write_time(file, ec);
    // Only a strictly older copy is dropped; one with the same time stamp as the file passes.
    if (ec || (not_before && written < *not_before)) return std::nullopt;
    return Located{std::move(file), written};
  }

  // Compares whole path components instead of text, so the root "/srv/web" does not admit
  // "/srv/web2/x".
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
  // The cut comes before decoding, so an escaped "%3F" stays in the path as a question mark
  // instead of starting a query.
  url_path = url_path.substr(0, url_path.find_first_of("?#"));
  if (url_path.empty() || url_path.front() != '/') return std::nullopt;
  std::string out;
  out.reserve(url_path.size());
  for (std::size_t i = 0; i < url_path.size(); ++i) {
    char c = url_path[i];
    if (c == '%') {
      // Two characters must follow the percent sign. "/a%4" has size 4 with the sign at 2, and 2 +
      // 2 >= 4 refuses it; "/a%41" has size 5 and yields 4 * 16 + 1 = 65, the letter A.
      if (i + 2 >= url_path.size()) return std::nullopt;
      int hi = hex_value(url_path[i + 1]);
      int lo = hex_value(url_path[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      c = static_cast<char>(hi * 16 + lo);
      i += 2;
    }
    // Tested after decoding, so "%00" and "%5C" are refused like the plain characters.
    if (c == '\0' || c == '\\') return std::nullopt;
    out.push_back(c);
  }
  // Any ".." segment is refused outright rather than resolved.
  std::size_t start = 0;
  // Runs on the decoded text, so "/%2e%2e/x" is refused as well, while "/a..b" passes because
  // whole segments are compared. The bound lets start equal the size, for the empty segment after
  // a trailing slash; going further would make compare() throw.
  while (start <= out.size()) {
    auto end = out.find('/', start);
    if (end == std::string::npos) end = out.size();
    if (out.compare(start, end - start, "..") == 0) return std::nullopt;
    start = end + 1;
  }
  // The text holds at least its leading slash, so back() is valid. Every path ending in a slash is
  // completed, not just the root: "/docs/" becomes "/docs/index.html".
  if (out.back() == '/') out += "index.html";
  return out;
}

std::unique_ptr<AssetSource> embedded_asset_source() { return std::make_unique<EmbeddedSource>(); }

std::unique_ptr<AssetSource> directory_asset_source(std::filesystem::path root) {
  return std::make_unique<DirectorySource>(std::move(root));
}

}  // namespace quorvane::host
