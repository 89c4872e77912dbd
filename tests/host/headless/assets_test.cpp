/*
 * Checks how an asset request is turned into a file and its headers. The first tests call plain
 * functions that give a path's content type, normalised form and cache rule, or read the
 * Accept-Encoding and validator headers. The others ask an embedded or a directory source for a
 * path, with or without the codings the client takes, and look at the bytes, encoding and
 * validator returned. The directory tests build their own tree under the temp folder, named by
 * process id, and remove it before and after.
 */
#include "host/assets/assets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <tuple>

namespace quorvane::host {
namespace {

TEST(Assets, ContentTypesByExtension) {
  // Letter case does not matter (".JS"), and only a dot in the last component starts an extension:
  // "/dir.v1/file" has none and falls back to the general type.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/a.JS", "text/javascript; charset=utf-8"},
      {"/a.css", "text/css; charset=utf-8"},
      {"/i18n/pl.json", "application/json"},
      {"/logo.svg", "image/svg+xml"},
      {"/icon.png", "image/png"},
      {"/f.woff2", "font/woff2"},
      {"/m.wasm", "application/wasm"},
      {"/noext", "application/octet-stream"},
      {"/dir.v1/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

TEST(Assets, PathsAreNormalisedAndEscapesRefused) {
  EXPECT_EQ(normalise_asset_path("/"), "/index.html");
  EXPECT_EQ(normalise_asset_path("/?token=x"), "/index.html");
  EXPECT_EQ(normalise_asset_path("/a%20b.js#x"), "/a b.js");
  // "/a/%2e%2e/b" becomes "/a/../b" once decoded, so the check for ".." has to come after
  // decoding. "%00" would put a NUL in the name, and "%zz" is not valid hex. A path must also
  // begin with a slash.
  for (const char* bad : {"", "x", "/../etc/passwd", "/a/%2e%2e/b", "/a/..", "/%00", "/%zz", "/a\\b"}) {
    EXPECT_FALSE(normalise_asset_path(bad).has_value()) << bad;
  }
}

TEST(Assets, EmbeddedContentHasTheIndexPage) {
  auto source = embedded_asset_source();
  auto index = source->find("/");
  ASSERT_TRUE(index.has_value());
  EXPECT_EQ(index->content_type, "text/html; charset=utf-8");
  EXPECT_NE(index->bytes.find("<html"), std::string::npos);
  EXPECT_FALSE(source->find("/no-such-file.js").has_value());
}

TEST(Assets, AcceptEncodingNamesTheCodingsTakenUnlessRefusedWithQZero) {
  struct Case {
    const char* header;
    bool brotli;
    bool gzip;
  };
  // Only a weight of exactly zero refuses: 0.000 does, 0.001 does not. The star stands for codings
  // not named, so "*, br;q=0" leaves gzip alone, and x-gzip counts as gzip.
  for (const Case& c :
       {Case{"", false, false}, Case{"gzip, deflate, br, zstd", true, true}, Case{"GZIP", false, true},
        Case{"br;q=0", false, false}, Case{"br; q=0.000, gzip;q=0.001", false, true}, Case{"*", true, true},
        Case{"*, br;q=0", false, true}, Case{"identity", false, false}, Case{"x-gzip ,  br ;q=1", true, true}}) {
    auto got = parse_accept_encoding(c.header);
    EXPECT_EQ(got.brotli, c.brotli) << c.header;
    EXPECT_EQ(got.gzip, c.gzip) << c.header;
  }
}

TEST(Assets, HashedNamesAreImmutableAndTheRestRevalidatedAndValidatorsCompare) {
  // 31536000 seconds are 365 days, given to whatever lies under "/assets/". The slash is part of
  // the prefix, which is why "/assetsx/a.js" below is revalidated like the start page.
  EXPECT_EQ(cache_control_for("/assets/index-Ab12.js"), "max-age=31536000, immutable");
  EXPECT_EQ(cache_control_for("/assets/x.css?v=1"), "max-age=31536000, immutable");
  for (const char* path : {"/index.html", "/", "/favicon.png", "/module-icons/01.png", "/assetsx/a.js"}) {
    EXPECT_EQ(cache_control_for(path), "no-cache") << path;
  }
  // A W/ prefix is ignored in the comparison, one match in a list is enough and a star matches any
  // validator. The quotes belong to the value, so a bare abc does not match.
  EXPECT_TRUE(etag_matches("\"abc\"", "\"abc\""));
  EXPECT_TRUE(etag_matches("W/\"abc\"", "\"abc\""));
  EXPECT_TRUE(etag_matches("\"x\", \"abc\"", "\"abc\""));
  EXPECT_TRUE(etag_matches("*", "\"abc\""));
  EXPECT_FALSE(etag_matches("", "\"abc\""));
  EXPECT_FALSE(etag_matches("\"abcd\"", "\"abc\""));
  EXPECT_FALSE(etag_matches("abc", "\"abc\""));
}

TEST(Assets, CompressedCopiesAreServedWhenTakenAndAStaleCopyIsNot) {
  auto base = std::filesystem::temp_directory_path() / ("quorvane-coded-" + std::to_string(::getpid()));
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base / "assets");
  // Each file holds different text, so the bytes show which one was served. The copies are written
  // after the script and are therefore not older than it, which the stale check further down
  // relies on.
  std::ofstream(base / "assets/a.js") << "plain";
  std::ofstream(base / "assets/a.js.br") << "br";
  std::ofstream(base / "assets/a.js.gz") << "gz";
  auto source = directory_asset_source(base);
  auto plain = source->find("/assets/a.js");
  auto br = source->find("/assets/a.js", {true, true});
  auto gz = source->find("/assets/a.js", {false, true});
  ASSERT_TRUE(plain && br && gz);
  // Without accepted codings the plain file is served, but has_variants still reports that copies
  // exist.
  EXPECT_EQ(std::make_tuple(plain->bytes, plain->encoding, plain->has_variants), std::make_tuple("plain", "", true));
  EXPECT_EQ(std::make_tuple(br->bytes, br->encoding), std::make_tuple("br", "br"));
  EXPECT_EQ(std::make_tuple(gz->bytes, gz->encoding), std::make_tuple("gz", "gzip"));
  // Each coding needs its own validator, or a cache could take the brotli bytes for an unchanged
  // plain file.
  EXPECT_NE(plain->etag, br->etag);
  EXPECT_EQ(plain->etag.front(), '"');
  // A copy older than its file was left by an earlier build: the file itself is served.
  auto now = std::filesystem::last_write_time(base / "assets/a.js");
  std::filesystem::last_write_time(base / "assets/a.js.br", now - std::chrono::hours(1));
  std::filesystem::last_write_time(base / "assets/a.js.gz", now - std::chrono::hours(1));
  // The same source object is asked again after the times changed, so freshness is judged at
  // lookup and not once at creation. With both copies an hour too old, has_variants turns false as
  // well.
  auto stale = source->find("/assets/a.js", {true, true});
  EXPECT_EQ(std::make_tuple(stale->bytes, stale->encoding, stale->has_variants), std::make_tuple("plain", "", false));
  std::filesystem::remove_all(base);
}

TEST(Assets, EmbeddedFilesCarryValidators) {
  auto source = embedded_asset_source();
  auto index = source->find("/", {true, true});
  ASSERT_TRUE(index.has_value());
  // The length includes the two quotes, which leaves 32 characters for the value.
  EXPECT_EQ(index->etag.size(), 34u);
  EXPECT_EQ(source->find("/")->etag, source->find("/index.html")->etag);
}

TEST(Assets, DirectorySourceStaysInsideItsFolder) {
  auto base = std::filesystem::temp_directory_path() / ("quorvane-assets-" + std::to_string(::getpid()));
  std::filesystem::remove_all(base);
  // The source is rooted one level below base, so secret.txt exists but lies outside it. The ".."
  // request is caught by its path, while the link has a harmless name and is only caught by where
  // it leads.
  std::filesystem::create_directories(base / "root/sub");
  std::ofstream(base / "root/sub/a.js") << "js";
  std::ofstream(base / "secret.txt") << "secret";
  std::filesystem::create_symlink(base / "secret.txt", base / "root/link.txt");

  auto source = directory_asset_source(base / "root");
  auto a = source->find("/sub/a.js");
  ASSERT_TRUE(a.has_value());
  EXPECT_EQ(a->bytes, "js");
  EXPECT_EQ(a->content_type, "text/javascript; charset=utf-8");
  EXPECT_FALSE(source->find("/../secret.txt").has_value());
  EXPECT_FALSE(source->find("/link.txt").has_value());  // a link out of the folder
  EXPECT_FALSE(source->find("/sub").has_value());       // a folder is not a file
  std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace quorvane::host
