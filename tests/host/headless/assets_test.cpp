#include "host/assets/assets.h"

#include <gtest/gtest.h>

#include <fstream>

namespace quorvane::host {
namespace {

TEST(Assets, ContentTypesByExtension) {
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

TEST(Assets, DirectorySourceStaysInsideItsFolder) {
  auto base = std::filesystem::temp_directory_path() / ("quorvane-assets-" + std::to_string(::getpid()));
  std::filesystem::remove_all(base);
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
