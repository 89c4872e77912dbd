/*
 * Issues, revokes and checks the portal's bearer tokens in one shared map from token to e-mail and
 * expiry. Each access to the map happens under its async lock. Expiry is tested when a token is
 * looked up, and a lookup does not extend the session.
 */
#include "commands/portal/portal_sessions.h"

#include "lib/command_error.h"

#include <openssl/rand.h>

#include <array>

namespace quorvane::portal {

std::string make_session_token() {
  std::array<unsigned char, 24> bytes{};
  // RAND_bytes returns 1 on success; anything else throws, so no token is made from the zeroed
  // array.
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw CommandError("could not draw a random session token");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  token.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    // High half first: the byte 0xA7 becomes "a7", so 24 bytes give 48 digits.
    token.push_back(kHex[b >> 4]);
    token.push_back(kHex[b & 0x0F]);
  }
  return token;
}

boost::asio::awaitable<std::string> register_session(PortalSessions& sessions, std::string email,
                                                     const PortalClock& clock) {
  // Token and expiry are made before the lock is taken.
  std::string token = make_session_token();
  const auto expires_at = clock() + kSessionLifetime;
  auto map = co_await sessions.lock();
  (*map)[token] = PortalSession{std::move(email), expires_at};
  co_return token;
}

boost::asio::awaitable<void> revoke_session(PortalSessions& sessions, const std::string& token) {
  auto map = co_await sessions.lock();
  map->erase(token);
}

boost::asio::awaitable<std::optional<std::string>> portal_validate_session(PortalSessions& sessions,
                                                                           const std::string& token,
                                                                           const PortalClock& clock) {
  auto map = co_await sessions.lock();
  auto it = map->find(token);
  if (it == map->end()) co_return std::nullopt;
  // Valid up to and including its expiry instant.
  if (it->second.expires_at < clock()) {
    // The lock taken for the lookup is still held, so the iterator is still valid here.
    map->erase(it);
    co_return std::nullopt;
  }
  co_return it->second.customer_email;
}

}  // namespace quorvane::portal
