#pragma once
#include "commands/accounting/invoicing_services.h"
#include "lib/http_client.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <variant>

namespace quorvane::accounting {

enum class Service { Wfirma, Ifirma, Fakturownia };

// The credential values a service reads, checked in its order.
struct ServiceCredentials {
  Service service;
  std::string name;       // "wfirma", "ifirma", "fakturownia"
  std::string api_key;    // wfirma, ifirma
  std::string login;      // ifirma
  std::string api_token;  // fakturownia
  std::string domain;     // fakturownia
};

// Parses the credentials text ("Invalid credentials JSON: ...").
nlohmann::json parse_credentials(const std::string& text);

// The service of `platform` with its keys, nullopt for an unknown platform;
// throws "missing <key>" for the first key that is not a string.
std::optional<ServiceCredentials> read_credentials(const std::string& platform, const nlohmann::json& credentials);

// The fakturownia account's base address; the domain must be one plain host
// label so the token cannot be sent to another host.
std::string account_base(const ServiceHosts& hosts, const std::string& domain);

// "Authorization: Basic base64(login:api_key)".
std::string basic_authorization(const std::string& login, const std::string& password);

// Percent-encodes everything but the unreserved characters.
std::string percent_encode(const std::string& text);

}  // namespace quorvane::accounting
