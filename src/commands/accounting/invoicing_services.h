#pragma once
#include <boost/asio/awaitable.hpp>
#include <boost/asio/thread_pool.hpp>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace quorvane::accounting {

// Where each invoicing service is reached. "{domain}" in the fakturownia
// address stands for the account's own sub-domain.
struct ServiceHosts {
  std::string wfirma = "https://api2.wfirma.pl";
  std::string ifirma = "https://www.ifirma.pl";
  std::string fakturownia = "https://{domain}.fakturownia.pl";
};

// Tests the credentials with one read-only request:
// {"message": "OK", "valid": true} or {"error": text, "valid": false}.
boost::asio::awaitable<nlohmann::json> validate_connection(const std::string& platform, const std::string& credentials,
                                                           boost::asio::thread_pool& pool, const ServiceHosts& hosts);

// Creates (or, with an external id, updates) the invoice at the service:
// {"external_id": id or null, "status": "ok"}; failures are thrown.
boost::asio::awaitable<nlohmann::json> export_invoice(const std::string& platform, const std::string& credentials,
                                                      const nlohmann::json& invoice,
                                                      const std::optional<std::string>& external_id,
                                                      boost::asio::thread_pool& pool, const ServiceHosts& hosts);

}  // namespace quorvane::accounting
