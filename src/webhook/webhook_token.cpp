/*
 * Keeps the webhook's access token in a private file and checks request headers against it.
 * Loading first tries to read the file; only when it is missing is a random token made, written
 * under a temporary name and linked to the final one. If another process links first, its token is
 * read back and returned, so both end up with the same value. Checking trims the header value,
 * takes its scheme off and compares SHA-256 digests.
 */
#include "webhook/webhook_token.h"

#include "lib/private_files.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace quorvane::webhook {
namespace {

constexpr std::size_t kTokenBytes = 32;

bool is_token(std::string_view t) {
  return t.size() == kTokenBytes * 2 &&
         std::all_of(t.begin(), t.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string errno_text(const std::string& what, const std::filesystem::path& p) {
  return what + " " + p.string() + ": " + std::strerror(errno);
}

// 0: read, 1: missing, -1: error (text in `out`).
int read_token(const std::filesystem::path& file, std::string& out) {
  // A symbolic link in the file's place fails to open here and is reported as an error, not as a
  // missing file.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return 1;
    out = errno_text("cannot open", file);
    return -1;
  }
  char buf[256];
  const ssize_t n = ::read(fd, buf, sizeof buf);
  struct stat st {};
  // Keep the file private even if someone widened its mode.
  if (::fstat(fd, &st) == 0 && (st.st_mode & 077) != 0) ::fchmod(fd, 0600);
  ::close(fd);
  if (n < 0) {
    out = errno_text("cannot read", file);
    return -1;
  }
  const auto text = trim(std::string_view(buf, static_cast<std::size_t>(n)));
  if (!is_token(text)) {
    out = file.string() + " does not hold a 64-digit hexadecimal token";
    return -1;
  }
  out = std::string(text);
  return 0;
}

}  // namespace

TokenResult load_or_create_token(const std::filesystem::path& file) {
  std::string text;
  int r = read_token(file, text);
  if (r == 0) return {text, ""};
  // A file that exists but cannot be used is reported and its text left as it is; a new token is
  // made only for a missing one.
  if (r < 0) return TokenResult{"", text};

  // The token's folder is the data folder: private from its creation on.
  if (auto error = make_private_folder(file.parent_path()); !error.empty()) return TokenResult{"", error};

  unsigned char raw[kTokenBytes];
  if (RAND_bytes(raw, sizeof raw) != 1) { return TokenResult{"", "the random generator failed"}; }
  static const char* hex = "0123456789abcdef";
  std::string token;
  // Each byte gives two digits, high half first: 0xA7 becomes "a7", so 32 bytes give the 64 digits
  // is_token expects.
  for (unsigned char b : raw) {
    token.push_back(hex[b >> 4]);
    token.push_back(hex[b & 0xF]);
  }
  OPENSSL_cleanse(raw, sizeof raw);

  // Written under a private temporary name and linked into place, so a reader
  // never sees a half-written token and a racing start keeps the first one.
  std::filesystem::path tmp = file;
  tmp += ".tmp-" + std::to_string(::getpid());
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return TokenResult{"", errno_text("cannot create", tmp)};
  const std::string line = token + "\n";
  // A short write counts as a failure, and the data is synced before the link makes the final name
  // visible.
  const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written) {
    ::unlink(tmp.c_str());
    return TokenResult{"", errno_text("cannot write", tmp)};
  }
  // link fails with EEXIST where rename would replace the file, which is what lets the first token
  // stand.
  const int linked = ::link(tmp.c_str(), file.c_str());
  // Saved because unlink and read_token can change errno, which errno_text reads.
  const int link_errno = errno;
  ::unlink(tmp.c_str());
  if (linked != 0) {
    if (link_errno == EEXIST && read_token(file, text) == 0) return {text, ""};
    errno = link_errno;
    return TokenResult{"", errno_text("cannot create", file)};
  }
  return {token, ""};
}

bool bearer_matches(std::string_view authorization, std::string_view token) {
  auto value = trim(authorization);
  constexpr std::string_view scheme = "bearer";
  // Past this test value[6] exists. A bare "Bearer " is trimmed to six characters and refused
  // here.
  if (value.size() <= scheme.size()) return false;
  for (std::size_t i = 0; i < scheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(value[i])) != scheme[i]) return false;
  }
  if (value[scheme.size()] != ' ') return false;
  const auto given = trim(value.substr(scheme.size()));
  // Compare digests so neither the length nor the first differing byte shows in the timing.
  unsigned char a[SHA256_DIGEST_LENGTH], b[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(given.data()), given.size(), a);
  SHA256(reinterpret_cast<const unsigned char*>(token.data()), token.size(), b);
  return !token.empty() && CRYPTO_memcmp(a, b, sizeof a) == 0;
}

}  // namespace quorvane::webhook
