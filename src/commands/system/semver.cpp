/*
 * Parses two version texts and ranks them by Semantic Versioning precedence. Each text becomes
 * three core numbers and a list of pre-release identifiers; the core decides first, then the
 * presence of a pre-release, then its identifiers from left to right. Numbers stay digit strings
 * throughout, so a long one cannot overflow.
 */
#include "commands/system/semver.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace quorvane::system {
namespace {

struct Version {
  std::string major, minor, patch;  // digit strings without leading zeros
  std::vector<std::string> pre;
};

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Accepts "0" and "10" but not "01"; compare_numbers relies on this, because it ranks by length
// first.
bool numeric_part(std::string_view s) { return all_digits(s) && (s.size() == 1 || s.front() != '0'); }

bool identifier(std::string_view s) {
  return !s.empty() &&
         std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c) != 0 || c == '-'; });
}

// Empty pieces are kept, so "1..2" gives "1", "" and "2", and the callers' checks then refuse the
// empty one.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  while (true) {
    auto p = s.find(sep);
    out.push_back(s.substr(0, p));
    if (p == std::string_view::npos) return out;
    s.remove_prefix(p + 1);
  }
}

std::optional<Version> parse(std::string_view text) {
  // Build metadata is cut off first because it may hold a '-': "1.0.0+a-b" has no pre-release.
  auto plus = text.find('+');
  if (plus != std::string_view::npos) {
    for (auto id : split(text.substr(plus + 1), '.')) {
      if (!identifier(id)) return std::nullopt;
    }
    text = text.substr(0, plus);
  }
  Version v;
  // The first '-' starts the pre-release and later ones belong to an identifier, so "1.0.0-rc-1"
  // has the single identifier "rc-1".
  auto dash = text.find('-');
  if (dash != std::string_view::npos) {
    for (auto id : split(text.substr(dash + 1), '.')) {
      if (!identifier(id) || (all_digits(id) && !numeric_part(id))) return std::nullopt;
      v.pre.emplace_back(id);
    }
    text = text.substr(0, dash);
  }
  auto core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  for (auto part : core) {
    if (!numeric_part(part)) return std::nullopt;
  }
  v.major = core[0];
  v.minor = core[1];
  v.patch = core[2];
  return v;
}

// Digit strings without leading zeros compare by length, then by characters.
int compare_numbers(const std::string& a, const std::string& b) {
  // "9" ranks below "10" by length, where comparing characters would say the opposite.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a == b ? 0 : (a < b ? -1 : 1);
}

int compare_identifiers(const std::string& a, const std::string& b) {
  const bool na = all_digits(a), nb = all_digits(b);
  if (na && nb) return compare_numbers(a, b);
  if (na != nb) return na ? -1 : 1;  // numeric identifiers rank lower
  return a == b ? 0 : (a < b ? -1 : 1);
}

}  // namespace

std::optional<int> compare_semver(std::string_view a, std::string_view b) {
  auto va = parse(a), vb = parse(b);
  if (!va || !vb) return std::nullopt;
  for (auto [x, y] : {std::pair{&va->major, &vb->major}, {&va->minor, &vb->minor}, {&va->patch, &vb->patch}}) {
    if (int c = compare_numbers(*x, *y)) return c;
  }
  if (va->pre.empty() || vb->pre.empty()) {
    if (va->pre.empty() == vb->pre.empty()) return 0;
    return va->pre.empty() ? 1 : -1;  // a pre-release ranks below its release
  }
  const std::size_t n = std::min(va->pre.size(), vb->pre.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (int c = compare_identifiers(va->pre[i], vb->pre[i])) return c;
  }
  if (va->pre.size() == vb->pre.size()) return 0;
  // With all shared identifiers equal, the longer list ranks higher: 1.0.0-alpha is below
  // 1.0.0-alpha.1.
  return va->pre.size() < vb->pre.size() ? -1 : 1;
}

bool is_newer_version(std::string_view available, std::string_view current) {
  auto c = compare_semver(available, current);
  return c && *c > 0;
}

}  // namespace quorvane::system
