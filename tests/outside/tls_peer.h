#pragma once
// HTTPS loopback peers: throwaway certificates made with the openssl tool in a
// temporary folder, a TLS stream for ScriptedPeer, and a guard that points the
// HTTP client at the test CA and sends fixed service hosts to a loopback port.
#include "lib/http_client.h"
#include "scripted_peer.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace quorvane::testing {

struct TlsIdentity {
  std::string cert_file;  // PEM
  std::string key_file;
};

// A folder with a CA the client trusts, a second CA it does not, and server
// identities issued by either.
class TestPki {
 public:
  TestPki() : dir_(std::filesystem::temp_directory_path() / ("quorvane-pki-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
    make_ca("trusted");
    make_ca("rogue");
  }
  ~TestPki() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TestPki(const TestPki&) = delete;
  TestPki& operator=(const TestPki&) = delete;

  std::string ca_file() const { return path("trusted.pem"); }

  // A server identity for `names` (DNS names) signed by the "trusted" or
  // "rogue" CA, or "self" for a certificate signed by its own key.
  TlsIdentity issue(const std::string& label, const std::string& issuer, const std::vector<std::string>& names) {
    std::string san = "subjectAltName=";
    for (size_t i = 0; i < names.size(); ++i) san += (i ? ",DNS:" : "DNS:") + names[i];
    std::ofstream(path(label + ".ext")) << san << "\n";
    const TlsIdentity id{path(label + ".pem"), path(label + ".key")};
    if (issuer == "self") {
      run("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=" + names.front() +
          " -addext " + san + " -keyout " + id.key_file + " -out " + id.cert_file);
    } else {
      run("req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=" + names.front() + " -keyout " +
          id.key_file + " -out " + path(label + ".csr"));
      run("x509 -req -days 2 -in " + path(label + ".csr") + " -CA " + path(issuer + ".pem") + " -CAkey " +
          path(issuer + ".key") + " -set_serial " + std::to_string(++serial_) + " -extfile " + path(label + ".ext") +
          " -out " + id.cert_file);
    }
    return id;
  }

 private:
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  void make_ca(const std::string& name) {
    run("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj /CN=" + name +
        "-test-ca -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign -keyout " +
        path(name + ".key") + " -out " + path(name + ".pem"));
  }

  void run(const std::string& args) const {
    const std::string cmd = "openssl " + args + " >" + path("openssl.log") + " 2>&1";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("openssl failed: " + cmd);
  }

  std::filesystem::path dir_;
  int serial_ = 0;
};

class TlsStream : public PeerStream {
 public:
  TlsStream(SSL_CTX* ctx, int fd) : ssl_(SSL_new(ctx)) {
    SSL_set_fd(ssl_, fd);
    ok_ = SSL_accept(ssl_) == 1;
  }
  ~TlsStream() override {
    if (ok_) SSL_shutdown(ssl_);
    SSL_free(ssl_);
  }
  bool handshake_done() const { return ok_; }
  long read(char* buf, size_t size) override { return SSL_read(ssl_, buf, static_cast<int>(size)); }
  void write(const std::string& data) override { SSL_write(ssl_, data.data(), static_cast<int>(data.size())); }

 private:
  SSL* ssl_;
  bool ok_ = false;
};

// A server context for one identity; its opener hands ScriptedPeer TLS streams
// and drops connections whose handshake fails.
class TlsServer {
 public:
  explicit TlsServer(const TlsIdentity& id) : ctx_(SSL_CTX_new(TLS_server_method())) {
    // A client that refuses the certificate hangs up mid-handshake; OpenSSL's
    // plain socket writes would then kill the test process.
    std::signal(SIGPIPE, SIG_IGN);
    if (SSL_CTX_use_certificate_chain_file(ctx_, id.cert_file.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx_, id.key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
      throw std::runtime_error("cannot load " + id.cert_file);
    }
  }
  ~TlsServer() { SSL_CTX_free(ctx_); }
  TlsServer(const TlsServer&) = delete;
  TlsServer& operator=(const TlsServer&) = delete;

  StreamOpener opener() {
    return [this](int fd) -> std::unique_ptr<PeerStream> {
      auto stream = std::make_unique<TlsStream>(ctx_, fd);
      if (!stream->handshake_done()) return nullptr;
      return stream;
    };
  }

 private:
  SSL_CTX* ctx_;
};

// While alive, the client trusts `ca_file` and connects each `host:443` to
// the loopback port.
class ServiceRoute {
 public:
  ServiceRoute(const std::string& ca_file, const std::vector<std::string>& hosts, int port) {
    std::vector<std::string> routes;
    for (const auto& h : hosts) routes.push_back(h + ":443:127.0.0.1:" + std::to_string(port));
    HttpClient::set_test_overrides(ca_file, routes);
  }
  ~ServiceRoute() { HttpClient::set_test_overrides(std::nullopt, {}); }
  ServiceRoute(const ServiceRoute&) = delete;
  ServiceRoute& operator=(const ServiceRoute&) = delete;
};

}  // namespace quorvane::testing
