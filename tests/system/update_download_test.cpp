/*
 * Runs the update download against small in-process HTTP peers and checks what it returns, what it
 * leaves on disk and which progress events it emits. Each test starts a peer with a scripted
 * answer and passes its url to a Fixture, which runs the download to its end. One Fixture call
 * yields the result and the other the error text. The tests then look at the target path and its
 * ".part" neighbour, because a failed download must leave neither a new package nor a partial
 * file.
 */
#include "commands/system/update_commands.h"

#include "lib/command_error.h"
#include "support/endless_body_peer.h"
#include "support/fake_app.h"
#include "support/raw_peer.h"
#include "system_fixture.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <fstream>

namespace quorvane::system {
namespace {

namespace fs = std::filesystem;
using quorvane::testing::answer;
using quorvane::testing::RawPeer;
using quorvane::testing::read_request_head;

// Progress events lie at least this many bytes apart; only the last event of a download with an
// announced length may come sooner.
constexpr std::uint64_t kStep = 262144;

// Writes the high half of each byte first and in lower case, so 0x3A becomes "3a" and the 32
// digest bytes give 64 characters. The download reports checksums in this same form, so results
// are compared as plain strings.
std::string sha256_hex(const std::string& data) {
  unsigned char d[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), d);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned char b : d) {
    out.push_back(hex[b >> 4]);
    out.push_back(hex[b & 0xF]);
  }
  return out;
}

// The bytes start 7, 138, 18 and repeat only after 251 positions. As 251 is prime and shares no
// factor with power-of-two block sizes, a block that is lost, doubled or written out of place
// changes the content and the checksum.
std::string package(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + 7) % 251);
  return s;
}

// A file that cannot be opened also reads as an empty string, so tests for absence use fs::exists.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Holds everything one download needs. Events pile up in the app, so tests that count them or look
// for leftovers make a new Fixture for each case.
struct Fixture {
  Runtime rt{2};
  quorvane::testing::FakeApp app{Folders{}};
  quorvane::testing::TempDir dir;

  nlohmann::ordered_json download(const std::string& url, const std::string& checksum, const fs::path& save) {
    return quorvane::testing::run_to_end(rt,
                                         download_update_file(app, url, checksum, save.string(), rt.blocking_pool()));
  }
  // Gives the text of the CommandError, or an empty string when the download succeeds, so an
  // unexpected success fails the comparison with the wanted text. Exceptions of other types pass
  // through and fail the test.
  std::string failure(const std::string& url, const std::string& checksum, const fs::path& save,
                      const DownloadLimits& limits = {}) {
    try {
      quorvane::testing::run_to_end(
          rt, download_update_file(app, url, checksum, save.string(), rt.blocking_pool(), {}, limits));
    } catch (const CommandError& e) { return e.what(); }
    return "";
  }
};

TEST(UpdateDownload, ProgressRhythmWithAndWithoutAnnouncedLength) {
  // Nothing, less than one step, exactly one step and exactly four steps.
  for (std::size_t size : {std::size_t{0}, std::size_t{100}, std::size_t{262144}, std::size_t{1048576}}) {
    for (bool with_length : {true, false}) {
      SCOPED_TRACE(std::to_string(size) + (with_length ? " with length" : " without length"));
      Fixture f;
      const std::string body = package(size);
      RawPeer peer([&](int fd, const std::atomic<bool>&) {
        read_request_head(fd);
        answer(fd, 200, body, with_length);
      });
      // Neither folder exists yet, so the download has to create both.
      const fs::path save = f.dir.path / "updates" / "nested" / "pkg.deb";
      auto result = f.download(peer.url("/pkg.deb"), sha256_hex(body), save);
      // The ordered json keeps insertion order, so comparing the dumps fixes the order of the
      // members as well as their values.
      EXPECT_EQ(result.dump(),
                nlohmann::ordered_json({{"checksum", sha256_hex(body)}, {"save_path", save.string()}, {"size", size}})
                    .dump());
      EXPECT_EQ(read(save), body);
      EXPECT_FALSE(fs::exists(save.string() + ".part"));

      auto events = f.app.events_named("update://progress");
      // Without an announced length the total stays 0, and the percentage must then be 0 instead
      // of a division by zero.
      const std::uint64_t total = with_length ? size : 0;
      std::uint64_t previous = 0;
      for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& p = events[i].payload;
        const std::uint64_t downloaded = p["downloaded"];
        EXPECT_EQ(p["total"], total);
        EXPECT_EQ(p["percent"].get<double>(), total == 0 ? 0.0 : static_cast<double>(downloaded) / total * 100.0);
        // The closing event is exempt from the step: an announced body of 100 bytes gives one
        // event, 100 bytes after the start. Without a length the end is not known ahead, so no
        // such event is expected.
        const bool is_final = with_length && downloaded == total;
        if (!is_final) EXPECT_GE(downloaded - previous, kStep);
        EXPECT_LT(downloaded - previous, kStep + 65536);  // the first chunk past the step, not later
        previous = downloaded;
      }
      EXPECT_LT(size - previous, kStep);  // no step passed without an event
      std::size_t expected_count = 0;
      // Rounds up to whole steps: 100 and 262144 bytes give 1, 1048576 gives 4. The count is exact
      // because three events can overshoot by less than 3 * 65536 = 196608 bytes together, which
      // always leaves a remainder for the closing event.
      if (with_length) expected_count = size == 0 ? 0 : (size + kStep - 1) / kStep;
      else if (size == 262144) expected_count = 1;
      if (with_length || size < 1048576) {
        EXPECT_EQ(events.size(), expected_count);
      } else {
        // A fourth event needs the first three to fall exactly on the step. With any overshoot,
        // less than a full step remains after the third and nothing reports it.
        EXPECT_TRUE(events.size() == 3 || events.size() == 4) << events.size();
      }
      if (with_length && size > 0) {
        EXPECT_EQ(events.back().payload["percent"].get<double>(), 100.0);
        // The text comparison also fixes the number forms: the percentage is written 100.0 and the
        // byte counts as integers.
        EXPECT_EQ(events.back().payload.dump(),
                  nlohmann::json({{"downloaded", size}, {"percent", 100.0}, {"total", size}}).dump());
      }
    }
  }
}

TEST(UpdateDownload, ChecksumMismatchLeavesNoFileNoPartAndKeepsAnOlderFile) {
  Fixture f;
  const std::string body = package(5000);
  RawPeer peer([&](int fd, const std::atomic<bool>&) {
    read_request_head(fd);
    answer(fd, 200, body);
  });
  const fs::path save = f.dir.path / "pkg.deb";
  // An older package at the target must survive a failed update, which requires the new bytes to
  // stay out of this path until the checksum matches.
  std::ofstream(save) << "previous package";
  const std::string wrong = std::string(64, 'A');
  // The message shows the expected checksum trimmed and in lower case, so the padded "A"s come
  // back as 64 "a"s.
  EXPECT_EQ(f.failure(peer.url(), "  " + wrong + "\n", save),
            "Checksum mismatch: expected " + std::string(64, 'a') + ", got " + sha256_hex(body));
  EXPECT_FALSE(fs::exists(save.string() + ".part"));
  EXPECT_EQ(read(save), "previous package");

  fs::remove(save);
  // Searching backwards from position 0 can match only at the start, so a result of 0 means
  // "begins with". The later tests use the same idiom.
  EXPECT_EQ(f.failure(peer.url(), wrong, save).rfind("Checksum mismatch", 0), 0u);
  EXPECT_FALSE(fs::exists(save));
  EXPECT_FALSE(fs::exists(save.string() + ".part"));
}

TEST(UpdateDownload, ChecksumInUpperCaseWithSurroundingSpaceIsAccepted) {
  Fixture f;
  const std::string body = package(300);
  RawPeer peer([&](int fd, const std::atomic<bool>&) {
    read_request_head(fd);
    answer(fd, 200, body);
  });
  std::string upper = sha256_hex(body);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The padding includes a no-break space (C2 A0) and an ideographic space (E3 80 80) in UTF-8, so
  // trimming only ASCII white space would leave a checksum that never matches.
  auto result = f.download(peer.url(), " \n\t\xC2\xA0" + upper + "\r\n \xE3\x80\x80", f.dir.path / "pkg");
  EXPECT_EQ(result["checksum"], sha256_hex(body));
}

TEST(UpdateDownload, RefusalsBeforeAnythingIsWritten) {
  Fixture f;
  std::atomic<int> requests{0};
  RawPeer not_found([&](int fd, const std::atomic<bool>&) {
    ++requests;
    read_request_head(fd);
    answer(fd, 404, "missing");
  });
  const fs::path save = f.dir.path / "new" / "folder" / "pkg.deb";

  EXPECT_EQ(f.failure(not_found.url(), " \t\n ", save).empty(), false);
  EXPECT_EQ(requests.load(), 0);  // no request without an expected checksum

  // The status is judged before the folders are made, so a refused request leaves not even "new"
  // behind.
  EXPECT_EQ(f.failure(not_found.url(), std::string(64, 'a'), save), "Update server returned HTTP 404");
  EXPECT_FALSE(fs::exists(f.dir.path / "new"));

  std::string closed;
  {
    // The peer lives only for this block while its url is kept, so the download below finds nobody
    // listening and fails before any answer.
    RawPeer gone([](int, const std::atomic<bool>&) {});
    closed = gone.url();
  }
  EXPECT_EQ(f.failure(closed, std::string(64, 'a'), save).rfind("download request failed: ", 0), 0u);
  EXPECT_FALSE(fs::exists(f.dir.path / "new"));
  EXPECT_TRUE(f.app.events().empty());
}

TEST(UpdateDownload, BodyShorterThanAnnouncedIsAStreamErrorAndLeavesNothing) {
  Fixture f;
  RawPeer short_body([&](int fd, const std::atomic<bool>&) {
    read_request_head(fd);
    // Half of the announced body is sent before the handler returns. The checksum would not match
    // either, so the error text shows that the early end is noticed first.
    quorvane::testing::send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(500, 'x'));
  });
  const fs::path save = f.dir.path / "pkg.deb";
  const std::string err = f.failure(short_body.url(), std::string(64, 'a'), save);
  EXPECT_EQ(err.rfind("stream error: ", 0), 0u) << err;
  EXPECT_FALSE(fs::exists(save));
  EXPECT_FALSE(fs::exists(save.string() + ".part"));
}

TEST(UpdateDownload, FolderThatCannotBeCreated) {
  Fixture f;
  const std::string body = package(10);
  RawPeer peer([&](int fd, const std::atomic<bool>&) {
    read_request_head(fd);
    answer(fd, 200, body);
  });
  std::ofstream(f.dir.path / "file") << "x";  // a file where a folder should be
  const std::string err = f.failure(peer.url(), sha256_hex(body), f.dir.path / "file" / "sub" / "pkg");
  EXPECT_EQ(err.rfind("create_dir_all: ", 0), 0u) << err;
}

// A service that never ends, one that announces more than the bound, a disk
// without room and a transfer that stops sending: each stops the download
// with its reason and leaves neither the package nor its partial file.
TEST(UpdateDownload, BoundsStopADownloadThatWouldFillTheDisk) {
  constexpr std::uint64_t kCap = 96ull << 20;  // past every bound below
  quorvane::testing::EndlessBodyPeer endless(kCap, "application/octet-stream");
  RawPeer announced([](int fd, const std::atomic<bool>& stop) {
    read_request_head(fd);
    // Announces 10 GiB against the default bound of 1 GiB, sends 4096 bytes and then idles. Only
    // the announced length can trigger the refusal, since the bytes sent stay far below the bound.
    quorvane::testing::send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10737418240\r\n\r\n" + std::string(4096, 'x'));
    RawPeer::idle(stop, 5000);
  });
  RawPeer small([](int fd, const std::atomic<bool>&) {
    read_request_head(fd);
    answer(fd, 200, std::string(1000, 'x'));
  });
  // Keeps the connection open after 100 of 100000 bytes, so neither an end of stream nor a
  // checksum can finish the download before the stall limit does.
  RawPeer stalling([](int fd, const std::atomic<bool>& stop) {
    read_request_head(fd);
    quorvane::testing::send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + std::string(100, 'x'));
    RawPeer::idle(stop, 60000);
  });
  DownloadLimits four_mib;
  four_mib.max_bytes = 4ull << 20;
  DownloadLimits no_room;
  // About 4.6e18 bytes, more than a disk has free, so the space check fails whatever the machine.
  no_room.keep_free_bytes = 1ull << 62;
  DownloadLimits quick_stall;
  quick_stall.stall_limit = std::chrono::seconds(1);
  struct Case {
    const char* name;
    std::string url;
    DownloadLimits limits;
    std::string starts;  // the failure text, or its beginning
  };
  const std::vector<Case> cases = {
      {"endless stream", endless.url("/pkg"), four_mib, "the update package is larger than the bound of 4194304 bytes"},
      {"announced past the bound", announced.url("/pkg"), DownloadLimits{},
       "the update package is larger than the bound of 1073741824 bytes"},
      {"no room for an announced package", small.url("/pkg"), no_room, "not enough free space for the update in "},
      {"no room while streaming", endless.url("/pkg"), no_room, "not enough free space for the update in "},
      {"stalled", stalling.url("/pkg"), quick_stall, "stream error: transfer stalled: nothing received for 1 s"},
  };
  for (const auto& c : cases) {
    Fixture f;
    const fs::path save = f.dir.path / "updates" / "pkg.deb";
    const std::string err = f.failure(c.url, std::string(64, 'a'), save, c.limits);
    EXPECT_EQ(err.substr(0, c.starts.size()), c.starts) << c.name << ": " << err;
    EXPECT_FALSE(fs::exists(save)) << c.name;
    EXPECT_FALSE(fs::exists(save.string() + ".part")) << c.name;
  }
  // The endless peer stopped because its reader left; a download that went on reading would have
  // drained it up to kCap.
  EXPECT_LT(endless.sent(), kCap);
}

}  // namespace
}  // namespace quorvane::system
