/*
 * Sets up TLS for printer links and remembers which certificate each printer key showed first. The
 * context and the pin store are each created once and shared by all callers, the store behind a
 * mutex. check_certificate_pin needs a handle whose handshake has already delivered the peer's
 * certificate.
 */
#include "commands/printer/mqtt/printer_tls.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <array>
#include <map>
#include <mutex>

namespace quorvane::printer::mqtt {
namespace {

struct PinStore {
  std::mutex m;
  std::map<std::string, std::array<unsigned char, 32>> pins;
};

// The pins live in memory until the process ends, so after a restart the next certificate seen for
// a key is pinned anew.
PinStore& pin_store() {
  static PinStore s;
  return s;
}

boost::asio::ssl::context make_context() {
  boost::asio::ssl::context ctx(boost::asio::ssl::context::tls_client);
  SSL_CTX* native = ctx.native_handle();
  SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
  SSL_CTX_set_max_proto_version(native, TLS1_3_VERSION);
  // The signature schemes printers are known to use, strongest families first.
  SSL_CTX_set1_sigalgs_list(native,
                            "RSA+SHA256:RSA+SHA384:RSA+SHA512:ECDSA+SHA256:ECDSA+SHA384:ECDSA+SHA512:"
                            "rsa_pss_rsae_sha256:rsa_pss_rsae_sha384:rsa_pss_rsae_sha512:ed25519:ed448");
  // Self-signed printer certificates: the chain check is replaced by the pin.
  ctx.set_verify_mode(boost::asio::ssl::verify_peer);
  // Accepts whatever the chain check found, so telling one printer from another rests on calling
  // check_certificate_pin after the handshake.
  ctx.set_verify_callback([](bool, boost::asio::ssl::verify_context&) { return true; });
  return ctx;
}

}  // namespace

boost::asio::ssl::context& printer_tls_context() {
  static boost::asio::ssl::context ctx = make_context();
  return ctx;
}

std::optional<std::string> check_certificate_pin(const std::string& printer_key, void* ssl_handle) {
  auto* ssl = static_cast<SSL*>(ssl_handle);
  // This call hands over a reference of our own, which X509_free must release before any later
  // return.
  X509* cert = SSL_get1_peer_certificate(ssl);
  if (cert == nullptr) return std::string("TLS: the printer presented no certificate");
  std::array<unsigned char, 32> digest{};
  unsigned int len = 0;
  const bool ok = X509_digest(cert, EVP_sha256(), digest.data(), &len) == 1 && len == digest.size();
  X509_free(cert);
  if (!ok) return std::string("TLS: could not read the printer's certificate");
  auto& s = pin_store();
  std::lock_guard lk(s.m);
  // Looks up and pins in one step under the lock. An existing pin is left as it is, so a differing
  // certificate is refused without replacing it.
  auto [it, inserted] = s.pins.try_emplace(printer_key, digest);
  if (!inserted && it->second != digest) {
    return std::string("TLS: the printer's certificate differs from the one pinned at its first connection");
  }
  return std::nullopt;
}

void forget_certificate_pins() {
  auto& s = pin_store();
  std::lock_guard lk(s.m);
  s.pins.clear();
}

}  // namespace quorvane::printer::mqtt
