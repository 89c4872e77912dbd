// download_update: streams the package into "<savePath>.part" while hashing
// it, reports progress, and gives it its final name only once the SHA-256
// matches the expected checksum.
#include "lib/runtime.h"
#include "commands/system/system_commands.h"
#include "commands/system/update_commands.h"

#include "lib/command_error.h"
#include "lib/http_client.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <memory>

namespace quorvane::system {
namespace {

// Bytes that must arrive between two progress events; reaching the announced total reports
// regardless of this step.
constexpr std::uint64_t kReportStep = 262'144;
// How often a download without a length looks at the free space again.
constexpr std::uint64_t kSpaceCheckStep = 8ull << 20;

// Bytes an unprivileged writer may still use on the disk of `folder`; none when it cannot be read.
std::optional<std::uint64_t> free_bytes(const std::filesystem::path& folder) {
  struct statvfs st {};
  if (::statvfs(folder.c_str(), &st) != 0) return std::nullopt;
  // f_bavail counts blocks of f_frsize bytes: 1000 blocks of 4096 give 4,096,000. The product is
  // widened to 64 bits first.
  return static_cast<std::uint64_t>(st.f_bavail) * st.f_frsize;
}

// Lets unique_ptr release the digest context through OpenSSL's own function.
struct EvpDeleter {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Trims Unicode white space at both ends (UTF-8), then lower-cases ASCII.
std::string normalise_checksum(const std::string& text) {
  auto space_len_at_start = [](std::string_view s) -> std::size_t {
    if (s.empty()) return 0;
    const auto c = static_cast<unsigned char>(s[0]);
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    for (std::string_view ws : {"\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
                                "\xE2\x81\x9F", "\xE3\x80\x80"}) {
      if (s.substr(0, ws.size()) == ws) return ws.size();
    }
    if (s.size() >= 3 && s.substr(0, 2) == "\xE2\x80" && static_cast<unsigned char>(s[2]) >= 0x80 &&
        static_cast<unsigned char>(s[2]) <= 0x8A) {
      return 3;  // U+2000..U+200A
    }
    return 0;
  };
  auto space_len_at_end = [&](std::string_view s) -> std::size_t {
    // Tries the last one, two and three bytes and accepts a length only when those bytes are
    // exactly one space character. For a text ending in C2 A0, the lone A0 is no match, but the
    // pair is.
    for (std::size_t n = 1; n <= 3 && n <= s.size(); ++n) {
      if (space_len_at_start(s.substr(s.size() - n)) == n) return n;
    }
    return 0;
  };
  std::string_view s(text);
  while (std::size_t n = space_len_at_start(s)) s.remove_prefix(n);
  while (std::size_t n = space_len_at_end(s)) s.remove_suffix(n);
  std::string out(s);
  for (char& c : out) {
    // The computed digest is written in lower-case hex and compared as text, so an upper-case
    // checksum must be folded here.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string errno_text() { return std::strerror(errno); }

// One download in progress; its callbacks run on the client's thread.
struct Download {
  AppHandle* app = nullptr;
  DownloadLimits limits;
  std::filesystem::path save_path;
  std::filesystem::path part_path;
  int fd = -1;
  std::unique_ptr<EVP_MD_CTX, EvpDeleter> sha{EVP_MD_CTX_new()};
  // Together with `status`, tells a request that got no answer from a refused one and from a
  // broken body.
  bool head_seen = false;
  long status = 0;
  // 0 means that no usable length was announced.
  std::uint64_t total = 0;
  std::uint64_t downloaded = 0;
  std::uint64_t last_reported = 0;
  // Stream position, in bytes, of the last free-space check.
  std::uint64_t space_checked_at = 0;
  std::string error;  // a failure of our own that aborted the transfer

  ~Download() {
    if (fd >= 0) ::close(fd);
  }

  // Judges the response head and prepares the part file, so that on_chunk finds an open descriptor
  // and a started digest. Returning false stops the transfer, with `error` set unless the status
  // alone is the reason.
  bool on_head(long code, const HttpHeaders& headers) {
    head_seen = true;
    status = code;
    if (code < 200 || code > 299) return false;
    bool chunked = false;
    std::optional<std::uint64_t> length;
    for (const auto& [name, value] : headers) {
      if (strcasecmp(name.c_str(), "transfer-encoding") == 0) chunked = true;
      if (strcasecmp(name.c_str(), "content-length") == 0) {
        std::uint64_t v = 0;
        auto r = std::from_chars(value.data(), value.data() + value.size(), v);
        // The whole value must be a number that fits 64 bits; "123abc" or an overflowing value
        // counts as no length.
        if (r.ec == std::errc() && r.ptr == value.data() + value.size()) length = v;
      }
    }
    // With a transfer encoding the length header is not relied on, and the download is treated as
    // one of unknown size.
    total = (length && !chunked) ? *length : 0;
    if (total > limits.max_bytes) return too_large();

    const auto folder = save_path.parent_path();
    if (!folder.empty()) {
      std::error_code ec;
      // The folder must exist before the space check, which asks the file system about that path,
      // and before the part file is opened in it.
      std::filesystem::create_directories(folder, ec);
      if (ec) {
        error = "create_dir_all: " + ec.message();
        return false;
      }
    }
    if (!room_for(total)) return false;
    // Truncation drops what an earlier attempt left behind; a download starts from the first byte
    // and does not resume.
    fd = ::open(part_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      error = "create file: " + errno_text();
      return false;
    }
    if (EVP_DigestInit_ex(sha.get(), EVP_sha256(), nullptr) != 1) {
      error = "create file: the SHA-256 digest is not available";
      return false;
    }
    return true;
  }

  // Returns false in every case so that callbacks can set the error and stop in one statement.
  bool too_large() {
    error = "the update package is larger than the bound of " + std::to_string(limits.max_bytes) + " bytes";
    return false;
  }

  // Whether `more` bytes still fit and leave the disk its reserve.
  bool room_for(std::uint64_t more) {
    const auto folder = save_path.parent_path().empty() ? std::filesystem::path(".") : save_path.parent_path();
    const auto available = free_bytes(folder);
    // When the free space cannot be read, the download goes on. With 300 MiB free and a reserve of
    // 256 MiB, 40 MiB more fit but 50 MiB do not.
    if (!available || *available >= more + limits.keep_free_bytes) return true;
    error = "not enough free space for the update in " + folder.string() + ": " + std::to_string(*available) +
            " bytes free, " + std::to_string(more + limits.keep_free_bytes) + " needed";
    return false;
  }

  bool on_chunk(std::string_view chunk) {
    // The bound is applied to the bytes received as well, since the length may be unannounced or
    // exceeded.
    if (downloaded + chunk.size() > limits.max_bytes) return too_large();
    // Without an announced length the space was checked for nothing yet.
    if (total == 0 && downloaded + chunk.size() - space_checked_at >= kSpaceCheckStep) {
      space_checked_at = downloaded + chunk.size();
      // Earlier chunks are already written and so already missing from the free figure; only this
      // chunk has to be added.
      if (!room_for(chunk.size())) return false;
    }
    EVP_DigestUpdate(sha.get(), chunk.data(), chunk.size());
    // write may take fewer bytes than offered, so the rest is offered again, and a call
    // interrupted by a signal is repeated.
    for (std::size_t done = 0; done < chunk.size();) {
      const ssize_t n = ::write(fd, chunk.data() + done, chunk.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        error = "write chunk: " + errno_text();
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    downloaded += chunk.size();
    // The second condition gives a known-size download its final event: 300,000 bytes can end with
    // a step of less than 262,144. Without a length, the last bytes may go unreported.
    if (downloaded - last_reported >= kReportStep || downloaded == total) {
      last_reported = downloaded;
      // Unknown size reports 0 percent, and the cap holds when more arrives than was announced.
      const double percent = total == 0 ? 0.0 : std::min(100.0, static_cast<double>(downloaded) / total * 100.0);
      try {
        app->emit("update://progress", {{"downloaded", downloaded}, {"percent", percent}, {"total", total}});
      } catch (...) {
        // a lost progress event does not stop the download
      }
    }
    return true;
  }

  // Closes and deletes the part file; it also works when nothing was opened, and a failed removal
  // is ignored.
  void discard_part() {
    if (fd >= 0) {
      ::close(fd);
      // Keeps the destructor from closing the number again, which by then could belong to another
      // open file.
      fd = -1;
    }
    std::error_code ec;
    std::filesystem::remove(part_path, ec);
  }

  // Flushes, verifies and renames; returns the digest or throws.
  std::string finish(const std::string& expected) {
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (::fsync(fd) != 0) {
      error = "sync file: " + errno_text();
      discard_part();
      throw CommandError(error);
    }
    ::close(fd);
    fd = -1;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(sha.get(), digest, &len);
    static const char* hex = "0123456789abcdef";
    std::string actual;
    for (unsigned i = 0; i < len; ++i) {
      // High half first: the byte 0xAF becomes "af", and a SHA-256 digest gives 64 characters.
      actual.push_back(hex[digest[i] >> 4]);
      actual.push_back(hex[digest[i] & 0xF]);
    }
    // Checked while the file still has its part name, so on a mismatch whatever was at save_path
    // stays untouched.
    if (actual != expected) {
      discard_part();
      throw CommandError("Checksum mismatch: expected " + expected + ", got " + actual);
    }
    // Both names lie in the same folder, so the rename replaces an existing file in one step.
    if (::rename(part_path.c_str(), save_path.c_str()) != 0) {
      error = "rename: " + errno_text();
      discard_part();
      throw CommandError(error);
    }
    // Make the new name durable too.
    const auto folder = save_path.parent_path().empty() ? std::filesystem::path(".") : save_path.parent_path();
    // A folder that cannot be opened is no failure here, because the verified file already has its
    // name.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return actual;
  }
};

}  // namespace

boost::asio::awaitable<nlohmann::ordered_json> download_update_file(
    AppHandle& app, const std::string& url, const std::string& expected_checksum, const std::string& save_path,
    boost::asio::thread_pool& pool, const UrlCheck& url_check, const DownloadLimits& limits) {
  // Normalised before the emptiness test, so a checksum of nothing but white space is refused
  // before a request is made.
  const std::string expected = normalise_checksum(expected_checksum);
  if (expected.empty())
    throw CommandError("The expected checksum is missing; an update is never downloaded unverified");
  // Judges the starting URL; redirect targets go through the same function by way of
  // redirect_check below.
  if (url_check)
    if (auto refusal = url_check(url)) throw CommandError("download request failed: " + *refusal);

  auto built = http_client_with_timeout(600);
  if (auto* err = std::get_if<std::string>(&built)) throw CommandError(*err);
  const HttpClient client = std::get<HttpClient>(built);

  // Shared by the coroutine and the callbacks, which run on another thread, so the state lives as
  // long as either still holds it.
  auto dl = std::make_shared<Download>();
  dl->app = &app;
  dl->limits = limits;
  dl->save_path = save_path;
  dl->part_path = save_path + ".part";

  // Held by pointer: GCC 12 mis-moves objects that a lambda init-captures
  // from a coroutine frame.
  auto request = std::make_shared<HttpRequest>();
  request->url = url;
  request->redirect_check = url_check;
  request->stall_limit = limits.stall_limit;
  request->on_head = [dl](long status, const HttpHeaders& headers) { return dl->on_head(status, headers); };
  request->on_chunk = [dl](std::string_view chunk) { return dl->on_chunk(chunk); };

  auto work = [client, request, dl] { return client.perform(*request); };
  // The coroutine is suspended while the callbacks fill `dl` and reads it after the transfer has
  // ended, so the fields need no lock.
  HttpOutcome outcome = co_await run_blocking(pool, work);
  if (auto* failure = std::get_if<HttpFailure>(&outcome)) {
    std::string text;
    // Our own error comes first: a callback that returned false also ends as an HttpFailure, whose
    // message would not name the real cause. Next comes a refused status, then a request without
    // an answer, then a body that broke off.
    if (!dl->error.empty()) text = dl->error;
    else if (dl->head_seen && (dl->status < 200 || dl->status > 299))
      text = "Update server returned HTTP " + std::to_string(dl->status);
    else if (!dl->head_seen) text = "download request failed: " + failure->message;
    else text = "stream error: " + failure->message;
    dl->discard_part();
    throw CommandError(text);
  }
  // Throws on a failed sync, checksum or rename, so a result is built only for a file that has its
  // final name.
  const std::string digest = dl->finish(expected);

  nlohmann::ordered_json result;
  result["checksum"] = digest;
  result["save_path"] = save_path;
  result["size"] = dl->downloaded;
  co_return result;
}

boost::asio::awaitable<nlohmann::ordered_json> download_update(CommandContext& ctx, const CommandArgs& args) {
  const std::string url = args.text("url");
  const std::string checksum = args.text("expectedChecksum");
  const std::string save_path = args.text("savePath");
  AppHandle* app = &ctx.app;
  // Asks the application about each target under this command's name; a returned text is the
  // reason for refusal.
  const UrlCheck url_check = [app](const std::string& target) {
    return app->check_command_url("download_update", target);
  };
  auto download = download_update_file(ctx.app, url, checksum, save_path, ctx.runtime.blocking_pool(), url_check);
  co_return co_await std::move(download);
}

}  // namespace quorvane::system
