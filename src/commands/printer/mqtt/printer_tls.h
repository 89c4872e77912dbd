#pragma once
#include <boost/asio/ssl/context.hpp>

#include <optional>
#include <string>

namespace quorvane::printer::mqtt {

// The TLS client context of printer links: TLS 1.2 or 1.3, no client
// certificate. Printers present self-signed certificates, so the chain is
// not checked against a trust store; OpenSSL still verifies the handshake
// itself (the server proves it holds the certificate's key).
boost::asio::ssl::context& printer_tls_context();

// Pins the SHA-256 of the leaf certificate of `ssl` to `printer_key` on the
// first connection of the run; later connections must present the same
// certificate. Returns the refusal text when they do not.
std::optional<std::string> check_certificate_pin(const std::string& printer_key, void* ssl);

// Test-only: forgets every pin.
void forget_certificate_pins();

}  // namespace quorvane::printer::mqtt
