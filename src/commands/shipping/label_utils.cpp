/*
 * Helpers for label handling: making file names, finding a value in a JSON answer by dotted path,
 * serialising JSON, strict base64 decoding and cutting UTF-8 text. They keep no state and report
 * failure through their return value, as a null pointer or an error text.
 */
#include "commands/shipping/label_utils.h"

#include <charconv>
#include <cstdint>

namespace quorvane::shipping {

// Works per character, not per byte: the lead byte gives the length to skip, so "é" becomes one
// "_" and "a/b c" becomes "a_b_c". Empty input gives "file".
std::string sanitize_file_name(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t len = 1;
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    const bool keep = c < 0x80 && (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_');
    out += keep ? static_cast<char>(c) : '_';
    i += len;
  }
  return out.empty() ? "file" : out;
}

namespace {

// Decimal digits with an optional single leading "+", fitting 64 bits.
std::optional<std::uint64_t> array_index(std::string_view piece) {
  // from_chars doesn't accept a plus sign, so one is removed first.
  if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
  if (piece.empty()) return std::nullopt;
  std::uint64_t n = 0;
  auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
  // Trailing characters ("12a") or overflow mean that the piece is no index, and the caller then
  // treats it as a member name.
  if (ec != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return n;
}

}  // namespace

// Follows a path such as "labels.0.pdf". A numeric piece only indexes arrays, so an object member
// named "0" can't be reached. Empty pieces are skipped, and an empty path gives `value` itself.
// The result points into `value`.
const nlohmann::json* json_lookup_path(const nlohmann::json& value, std::string_view path) {
  const nlohmann::json* cur = &value;
  while (!path.empty()) {
    auto dot = path.find('.');
    std::string_view piece = path.substr(0, dot);
    path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
    if (piece.empty()) continue;
    if (auto index = array_index(piece)) {
      if (!cur->is_array() || *index >= cur->size()) return nullptr;
      cur = &(*cur)[static_cast<std::size_t>(*index)];
    } else {
      if (!cur->is_object()) return nullptr;
      auto it = cur->find(std::string(piece));
      if (it == cur->end()) return nullptr;
      cur = &*it;
    }
  }
  return cur;
}

std::optional<std::string> json_error_to_string(const nlohmann::json& value, std::string& text_out) {
  try {
    text_out = value.dump();
    return std::nullopt;
  } catch (const nlohmann::json::exception& e) { return std::string(e.what()); }
}

// On an error `out` may already hold the groups decoded so far, so use it only when nothing is
// returned.
std::optional<std::string> decode_base64_strict(std::string_view text, std::vector<unsigned char>& out) {
  auto value_of = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  out.clear();
  if (text.size() % 4 != 0) return "Invalid input length " + std::to_string(text.size());
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + k];
      // "=" is accepted only in the last two places of the final group; once one is seen, any
      // other symbol is an error.
      if (c == '=' && last && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad > 0 || (v[k] = value_of(c)) < 0) {
        return "Invalid symbol " + std::to_string(static_cast<unsigned char>(c)) + ", offset " + std::to_string(i + k) +
               ".";
      }
    }
    // Canonical padding: the bits that the padding drops must be zero.
    if ((pad == 1 && (v[2] & 0x3) != 0) || (pad == 2 && (v[1] & 0xF) != 0)) {
      return "Invalid last symbol " + std::to_string(static_cast<unsigned char>(text[i + 3 - pad])) + ", offset " +
             std::to_string(i + 3 - pad) + ".";
    }
    unsigned triple = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out.push_back(static_cast<unsigned char>(triple >> 16));
    if (pad < 2) out.push_back(static_cast<unsigned char>((triple >> 8) & 0xFF));
    if (pad < 1) out.push_back(static_cast<unsigned char>(triple & 0xFF));
  }
  return std::nullopt;
}

// With a limit of 8, "abcdefgé" (9 bytes) is cut to "abcdefg", because byte 8 is the second half
// of "é".
std::string utf8_prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  std::size_t cut = max_bytes;
  // Step back to the first byte of the character that the cut would split.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut));
}

}  // namespace quorvane::shipping
