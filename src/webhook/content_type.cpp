/*
 * Decides whether a Content-Type value names JSON. The value is split at its first semicolon, the
 * parameters behind it are checked for form, and then type and subtype are compared in lower case.
 * A malformed parameter refuses the value even when the type is right.
 */
#include "webhook/content_type.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace quorvane::webhook {
namespace {

bool is_token_char(unsigned char c) {
  return std::isalnum(c) != 0 ||
         std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_token(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return is_token_char(c); });
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  // Taken as unsigned char because tolower is undefined for negative values other than EOF.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Each parameter must be name=value with a token or quoted value.
bool valid_parameters(std::string_view rest) {
  while (!rest.empty()) {
    auto semi = rest.find(';');
    auto param = trim(rest.substr(0, semi));
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    // Empty pieces pass, so a trailing semicolon or ";;" is accepted.
    if (param.empty()) continue;
    auto eq = param.find('=');
    // The name is not trimmed before the '=': "charset =utf-8" fails because a space is no token
    // character.
    if (eq == std::string_view::npos || !is_token(param.substr(0, eq))) return false;
    auto value = param.substr(eq + 1);
    // The size check keeps a lone quote from counting as both the opening and the closing one.
    const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    if (!quoted && !is_token(value)) return false;
  }
  return true;
}

}  // namespace

bool is_json_content_type(std::string_view value) {
  auto semi = value.find(';');
  auto essence = trim(value.substr(0, semi));
  if (semi != std::string_view::npos && !valid_parameters(value.substr(semi + 1))) return false;
  auto slash = essence.find('/');
  if (slash == std::string_view::npos) return false;
  const auto type = essence.substr(0, slash);
  const auto subtype = essence.substr(slash + 1);
  if (!is_token(type) || !is_token(subtype)) return false;
  if (lower(type) != "application") return false;
  const std::string sub = lower(subtype);
  if (sub == "json") return true;
  // Only what follows the last plus decides: "a+b+json" passes, "json+xml" does not.
  auto plus = sub.rfind('+');
  return plus != std::string::npos && sub.substr(plus + 1) == "json";
}

}  // namespace quorvane::webhook
