#pragma once
// Portal sessions: random bearer tokens tied to a customer's e-mail for 30 minutes.
#include "commands/portal/portal_options.h"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <optional>
#include <string>

namespace quorvane::portal {

inline constexpr std::chrono::seconds kSessionLifetime{1800};

// 24 bytes from OpenSSL's generator as 48 lower-case hex digits.
std::string make_session_token();

// Makes a session for `email` and answers its token.
boost::asio::awaitable<std::string> register_session(PortalSessions& sessions, std::string email,
                                                     const PortalClock& clock);

// Removes the session with exactly this token, if any.
boost::asio::awaitable<void> revoke_session(PortalSessions& sessions, const std::string& token);

// The e-mail of the live session with this token; an expired one is removed.
boost::asio::awaitable<std::optional<std::string>> portal_validate_session(PortalSessions& sessions,
                                                                           const std::string& token,
                                                                           const PortalClock& clock);

}  // namespace quorvane::portal
