#pragma once
#include "lib/async_mutex.h"
#include "lib/cancellation_token.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

namespace quorvane {

// Branding the customer portal serves; field order is the record's JSON order.
struct PortalBrandingData {
  std::string company_name;
  std::optional<std::string> logo_url;
  std::optional<std::string> primary_color;
  std::optional<std::string> accent_color;
  std::optional<std::string> custom_css;

  friend bool operator==(const PortalBrandingData&, const PortalBrandingData&) = default;
};

// One signed-in portal customer. The expiry is on the monotonic clock so that
// setting the wall clock neither shortens nor lengthens a session.
struct PortalSession {
  std::string customer_email;
  std::chrono::steady_clock::time_point expires_at;
};

using MqttConnections = Guarded<std::unordered_map<std::string, CancellationToken>>;
using CustomerPortalState = Guarded<std::optional<CancellationToken>>;
using PrinterPollingState = Guarded<std::unordered_map<std::string, CancellationToken>>;
using MarketplaceRateLimit = Guarded<std::unordered_map<std::string, std::chrono::steady_clock::time_point>>;
using PortalSessions = Guarded<std::unordered_map<std::string, PortalSession>>;
using PortalBranding = Guarded<PortalBrandingData>;

// The six shared state objects, registered once at start-up and empty at every start.
struct SharedState {
  std::shared_ptr<MqttConnections> mqtt_connections = std::make_shared<MqttConnections>();
  std::shared_ptr<CustomerPortalState> customer_portal = std::make_shared<CustomerPortalState>();
  std::shared_ptr<PrinterPollingState> printer_polling = std::make_shared<PrinterPollingState>();
  std::shared_ptr<MarketplaceRateLimit> marketplace_rate_limit = std::make_shared<MarketplaceRateLimit>();
  std::shared_ptr<PortalSessions> portal_sessions = std::make_shared<PortalSessions>();
  std::shared_ptr<PortalBranding> portal_branding = std::make_shared<PortalBranding>();
};

}  // namespace quorvane
