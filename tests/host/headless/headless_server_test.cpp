// The real server on a free loopback port, spoken to with raw HTTP.
#include "host/headless/headless_server.h"
#include "host/headless/request_checks.h"
#include "support/fake_app.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace quorvane::host {
namespace {

// Sends one request and reads until the server closes or the response is complete.
std::string exchange(std::uint16_t port, const std::string& request) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A failed connection gives an empty string, so the callers' checks on the status line fail
  // plainly.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return {};
  }
  // Five seconds without data make recv fail and end the loop, so a silent server gives a partial
  // or empty answer and not a hung test.
  timeval tv{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  (void)::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    auto head_end = out.find("\r\n\r\n");
    auto cl = out.find("Content-Length: ");
    // The length counts only when it stands before the blank line, so the same words in a body are
    // not taken for the header. 16 skips "Content-Length: ", and stoul stops at the line end. With
    // head_end at 100 and a length of 18, reading stops at 122 bytes. Without the header it goes
    // on until the server closes.
    if (head_end != std::string::npos && cl != std::string::npos && cl < head_end) {
      std::size_t len = std::stoul(out.substr(cl + 16));
      if (out.size() >= head_end + 4 + len) break;
    }
  }
  ::close(fd);
  return out;
}

class HeadlessServerTest : public ::testing::Test {
 protected:
  explicit HeadlessServerTest(std::shared_ptr<AssetSource> assets = embedded_asset_source())
      : server{bridge, pages, std::move(assets)} {
    // Port 0 lets the system pick a free port, so tests can run side by side; server.port() gives
    // the one chosen.
    server.start(0);
  }

  // extra must be whole header lines, each ending in CRLF, because it is pasted straight into the
  // request head. An empty host means the server's own address; passing one is how a foreign Host
  // is tested.
  std::string get(const std::string& target, const std::string& extra = "", std::string host = "") {
    if (host.empty()) host = "127.0.0.1:" + std::to_string(server.port());
    return exchange(server.port(),
                    "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n" + extra + "Connection: close\r\n\r\n");
  }
  std::string token_query() const { return "?token=" + server.token(); }

  // The order of the members matters: bridge is built from the ones above it and server from
  // bridge and pages. Destruction runs in reverse, so the server goes first, while what it was
  // given still exists.
  testing::FakeApp app;
  SharedState state;
  Runtime runtime{1};
  FacilityRegistry registry;
  PageTable pages;
  Bridge bridge{registry, pages, CommandContext{app, state, runtime}};
  HeadlessServer server;
};

TEST_F(HeadlessServerTest, StartLineAndTokenShape) {
  EXPECT_NE(server.port(), 0);
  EXPECT_EQ(server.token().size(), 64u);
  EXPECT_EQ(server.start_url(), "http://127.0.0.1:" + std::to_string(server.port()) + "/?token=" + server.token());
}

TEST_F(HeadlessServerTest, TheTokenOpensThePageAndSetsTheCookie) {
  auto res = get("/" + token_query());
  EXPECT_EQ(res.rfind("HTTP/1.1 200", 0), 0u) << res;
  EXPECT_NE(res.find("Content-Type: text/html; charset=utf-8"), std::string::npos);
  EXPECT_NE(res.find("Set-Cookie: " + token_cookie(server.port(), server.token())), std::string::npos);

  // From here on the token travels in the cookie alone, so the cookie is not set again. A plain
  // GET on /bridge is answered 426 because it asks for no upgrade.
  const std::string cookie = "Cookie: " + token_cookie_name(server.port()) + "=" + server.token() + "\r\n";
  auto again = get("/index.html", cookie);
  EXPECT_EQ(again.rfind("HTTP/1.1 200", 0), 0u) << again;
  EXPECT_EQ(again.find("Set-Cookie"), std::string::npos);
  EXPECT_EQ(get("/missing.js", cookie).rfind("HTTP/1.1 404", 0), 0u);
  EXPECT_EQ(get("/bridge", cookie).rfind("HTTP/1.1 426", 0), 0u);
}

TEST_F(HeadlessServerTest, RefusalsAre403) {
  EXPECT_EQ(get("/").rfind("HTTP/1.1 403", 0), 0u);
  EXPECT_EQ(get("/?token=wrong").rfind("HTTP/1.1 403", 0), 0u);
  // The token is right here and only the Host is foreign, so a valid token does not make up for a
  // wrong host.
  EXPECT_EQ(get("/" + token_query(), "", "evil.example").rfind("HTTP/1.1 403", 0), 0u);
  const std::string upgrade =
      "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nOrigin: http://evil.example\r\n";
  // Token and Host are both right, which leaves the Origin as the reason for the refusal. The
  // request is written out by hand because get() would add "Connection: close" beside the upgrade.
  auto ws = exchange(server.port(), "GET /bridge" + token_query() + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                        std::to_string(server.port()) + "\r\n" + upgrade + "\r\n");
  EXPECT_EQ(ws.rfind("HTTP/1.1 403", 0), 0u) << ws;
}

// A built interface on disk: a hashed script with its brotli and gzip copies, the
// start page without copies (too small to be worth them), an icon.
struct BuiltInterface {
  // The process id keeps parallel runs apart. This initialiser runs before the constructor body,
  // which already needs the path.
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("quorvane-served-" + std::to_string(::getpid()));
  BuiltInterface() {
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "assets");
    std::ofstream(root / "index.html") << "<html>start</html>";
    std::ofstream(root / "favicon.png") << "png";
    std::ofstream(root / "assets/index-Ab12.js") << "plain script";
    // The copies are written after the script: a copy older than its file would not be served.
    std::ofstream(root / "assets/index-Ab12.js.br") << "brotli bytes";
    std::ofstream(root / "assets/index-Ab12.js.gz") << "gzip bytes";
  }
  ~BuiltInterface() { std::filesystem::remove_all(root); }
};

// BuiltInterface must stay the first base. Bases are built in the order listed, so the files exist
// before the directory source is made from root, and they are removed only after the server is
// gone.
class ServedFilesTest : private BuiltInterface, public HeadlessServerTest {
 protected:
  ServedFilesTest() : HeadlessServerTest(directory_asset_source(root)) {}
  std::string cookie() const { return "Cookie: " + token_cookie_name(server.port()) + "=" + server.token() + "\r\n"; }
  // The leading CRLF makes the name match only at the start of a line; the 4 covers that CRLF and
  // the ": " after the name. A missing header gives "", which several tests compare against. For
  // the last header the inner find returns npos, and substr then takes the rest of the head.
  static std::string header(const std::string& res, const std::string& name) {
    auto head = res.substr(0, res.find("\r\n\r\n"));
    auto at = head.find("\r\n" + name + ": ");
    if (at == std::string::npos) return {};
    at += name.size() + 4;
    return head.substr(at, head.find("\r\n", at) - at);
  }
  static std::string body(const std::string& res) { return res.substr(res.find("\r\n\r\n") + 4); }
};

TEST_F(ServedFilesTest, ScriptsGoCompressedAsTheBrowserAcceptsAndHashedNamesAreKeptForGood) {
  struct Case {
    const char* accept;
    const char* encoding;
    const char* body;
  };
  for (const Case& c : {Case{"gzip, deflate, br, zstd", "br", "brotli bytes"}, Case{"gzip", "gzip", "gzip bytes"},
                        Case{"br;q=0, gzip;q=0.5", "gzip", "gzip bytes"}, Case{"*", "br", "brotli bytes"},
                        Case{"br;q=0.0, gzip;q=0", "", "plain script"}, Case{"", "", "plain script"}}) {
    // An empty accept sends no Accept-Encoding header at all, which is a different request from
    // one with an empty value.
    auto res = get("/assets/index-Ab12.js",
                   cookie() + (*c.accept ? std::string("Accept-Encoding: ") + c.accept + "\r\n" : ""));
    EXPECT_EQ(res.rfind("HTTP/1.1 200", 0), 0u) << c.accept << "\n" << res;
    EXPECT_EQ(header(res, "Content-Encoding"), c.encoding) << c.accept;
    EXPECT_EQ(body(res), c.body) << c.accept;
    EXPECT_EQ(header(res, "Content-Type"), "text/javascript; charset=utf-8");
    EXPECT_EQ(header(res, "Cache-Control"), "max-age=31536000, immutable");
    // Vary is expected on the plain answer too, since the same address can give other bytes to
    // another client. Without it a shared cache could hand brotli to a browser that does not take
    // it.
    EXPECT_EQ(header(res, "Vary"), "Accept-Encoding");
    EXPECT_EQ(header(res, "ETag").size(), 34u) << res;
  }
  // Each coding has a validator of its own.
  EXPECT_NE(header(get("/assets/index-Ab12.js", cookie() + "Accept-Encoding: br\r\n"), "ETag"),
            header(get("/assets/index-Ab12.js", cookie()), "ETag"));
}

TEST_F(ServedFilesTest, TheStartPageIsCheckedEachTimeAndAnUnchangedOneIsA304WithoutBody) {
  auto first = get("/" + token_query());
  EXPECT_EQ(first.rfind("HTTP/1.1 200", 0), 0u) << first;
  EXPECT_EQ(header(first, "Cache-Control"), "no-cache");
  // The start page has no compressed copies, so its answer does not depend on the request's
  // codings and carries no Vary.
  EXPECT_EQ(header(first, "Vary"), "");
  const auto etag = header(first, "ETag");
  ASSERT_FALSE(etag.empty());
  // An exact validator, a weak one, one in a list and the star must each give a 304.
  for (const std::string& validator : {etag, "W/" + etag, "\"other\", " + etag, std::string("*")}) {
    auto again = get("/" + token_query(), "If-None-Match: " + validator + "\r\n");
    EXPECT_EQ(again.rfind("HTTP/1.1 304", 0), 0u) << validator << "\n" << again;
    EXPECT_EQ(header(again, "ETag"), etag);
    EXPECT_EQ(body(again), "");
    // The start address still hands out the cookie when the page is unchanged.
    EXPECT_NE(header(again, "Set-Cookie"), "");
  }
  auto changed = get("/index.html", cookie() + "If-None-Match: \"not-this-one\"\r\n");
  EXPECT_EQ(changed.rfind("HTTP/1.1 200", 0), 0u) << changed;
  EXPECT_EQ(body(changed), "<html>start</html>");
  auto icon = get("/favicon.png", cookie());
  EXPECT_EQ(header(icon, "Cache-Control"), "no-cache");
  EXPECT_EQ(header(get("/favicon.png", cookie() + "If-None-Match: " + header(icon, "ETag") + "\r\n"), "ETag"),
            header(icon, "ETag"));
}

TEST_F(HeadlessServerTest, APortInUseIsAClearFailure) {
  HeadlessServer second{bridge, pages, embedded_asset_source()};
  try {
    // start has to throw a runtime_error that names the address and port, not move quietly to
    // another port, because the first server still holds this one.
    second.start(server.port());
    FAIL() << "bound a port that is in use";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("could not listen on 127.0.0.1:" + std::to_string(server.port())),
              std::string::npos);
  }
}

}  // namespace
}  // namespace quorvane::host
