/*
 * Decodes an HTTP body to UTF-8 and parses the result as one JSON document. The encoding is
 * settled in order: a byte-order mark, then the charset parameter looked up in a fixed label
 * table, then UTF-8. Each decoder writes U+FFFD for what it cannot read and carries on, so only
 * the JSON parser can report an error. That error comes back as text in the second alternative of
 * the variant.
 */
#include "lib/response_json.h"

#include "lib/json_reader.h"
#include "lib/utf8.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>

namespace quorvane {
namespace {

enum class Charset { Utf8, Utf16Le, Utf16Be, Iconv };

// The name must be in lower case, since it is compared exactly with a lower-cased charset.
// iconv_name is read only for Charset::Iconv and stays null in the other rows.
struct Label {
  const char* name;
  Charset set;
  const char* iconv_name;
};

// Labels of the encodings a service may plausibly declare (names as browsers
// know them); anything else is read as UTF-8.
constexpr std::array kLabels = {
    Label{"utf-8", Charset::Utf8, nullptr},
    Label{"utf8", Charset::Utf8, nullptr},
    Label{"unicode-1-1-utf-8", Charset::Utf8, nullptr},
    Label{"utf-16", Charset::Utf16Le, nullptr},
    Label{"utf-16le", Charset::Utf16Le, nullptr},
    Label{"ucs-2", Charset::Utf16Le, nullptr},
    Label{"unicode", Charset::Utf16Le, nullptr},
    Label{"utf-16be", Charset::Utf16Be, nullptr},
    Label{"windows-1252", Charset::Iconv, "WINDOWS-1252"},
    Label{"cp1252", Charset::Iconv, "WINDOWS-1252"},
    Label{"x-cp1252", Charset::Iconv, "WINDOWS-1252"},
    Label{"iso-8859-1", Charset::Iconv, "WINDOWS-1252"},
    Label{"iso8859-1", Charset::Iconv, "WINDOWS-1252"},
    Label{"iso_8859-1", Charset::Iconv, "WINDOWS-1252"},
    Label{"latin1", Charset::Iconv, "WINDOWS-1252"},
    Label{"l1", Charset::Iconv, "WINDOWS-1252"},
    Label{"us-ascii", Charset::Iconv, "WINDOWS-1252"},
    Label{"ascii", Charset::Iconv, "WINDOWS-1252"},
    Label{"iso-8859-2", Charset::Iconv, "ISO-8859-2"},
    Label{"iso8859-2", Charset::Iconv, "ISO-8859-2"},
    Label{"iso_8859-2", Charset::Iconv, "ISO-8859-2"},
    Label{"latin2", Charset::Iconv, "ISO-8859-2"},
    Label{"l2", Charset::Iconv, "ISO-8859-2"},
    Label{"windows-1250", Charset::Iconv, "WINDOWS-1250"},
    Label{"cp1250", Charset::Iconv, "WINDOWS-1250"},
    Label{"x-cp1250", Charset::Iconv, "WINDOWS-1250"},
    Label{"iso-8859-15", Charset::Iconv, "ISO-8859-15"},
    Label{"latin9", Charset::Iconv, "ISO-8859-15"},
    Label{"l9", Charset::Iconv, "ISO-8859-15"},
};

constexpr const char* kReplacement = "\xEF\xBF\xBD";

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The charset parameter of a Content-Type value, unquoted and lower-cased.
std::optional<std::string> charset_of(const std::optional<std::string>& content_type) {
  if (!content_type) return std::nullopt;
  std::string_view rest(*content_type);
  // Each round drops everything up to the next semicolon, so the media type itself is never taken
  // for a parameter. The first parameter named charset decides, whatever its value: `text/html;
  // Charset="UTF-8"` gives `utf-8`.
  while (true) {
    auto semi = rest.find(';');
    if (semi == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(semi + 1);
    auto param = trim(rest.substr(0, rest.find(';')));
    auto eq = param.find('=');
    if (eq == std::string_view::npos) continue;
    if (lower(trim(param.substr(0, eq))) != "charset") continue;
    auto value = trim(param.substr(eq + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return lower(value);
  }
}

// UTF-8 with each maximal invalid subpart replaced by one U+FFFD.
std::string decode_utf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  const auto* b = reinterpret_cast<const unsigned char*>(in.data());
  std::size_t i = 0;
  while (i < in.size()) {
    const unsigned c = b[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    std::size_t need;
    // These bounds apply to the second byte only. The lead bytes E0, ED, F0 and F4 narrow them to
    // keep out overlong forms, surrogates and code points above U+10FFFF; later bytes may be
    // anything from 80 to BF.
    unsigned lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) need = 1;
    else if (c >= 0xE0 && c <= 0xEF) {
      need = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t k = 1;
    // Afterwards k counts the lead byte plus the continuation bytes that fitted, and it reaches
    // need + 1 only for a complete sequence. Running out of input ends the loop early too, so a
    // cut-off sequence is handled as a malformed one.
    for (; k <= need && i + k < in.size(); ++k) {
      const unsigned t = b[i + k];
      if (t < (k == 1 ? lo : 0x80) || t > (k == 1 ? hi : 0xBF)) break;
    }
    if (k == need + 1) {
      out.append(in.substr(i, need + 1));
      i += need + 1;
    } else {
      // Only the bytes that fitted are skipped; the offending one is read afresh. For E2 82 41, k
      // stops at 2, one U+FFFD is written and 41 still comes out as "A".
      out += kReplacement;
      i += k;
    }
  }
  return out;
}

std::string decode_utf16(std::string_view in, bool little) {
  std::string out;
  // Reads the two bytes at i and i + 1, so the caller must first check that i + 1 is inside the
  // input.
  auto unit = [&](std::size_t i) -> std::uint32_t {
    const auto a = static_cast<unsigned char>(in[i]), b = static_cast<unsigned char>(in[i + 1]);
    return little ? (a | (b << 8)) : ((a << 8) | b);
  };
  std::size_t i = 0;
  while (i + 1 < in.size()) {
    const std::uint32_t u = unit(i);
    i += 2;
    // A high surrogate needs a low one right after it. When the next unit is something else, i has
    // not moved past it, so that unit is decoded on its own in the next round.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < in.size()) {
      const std::uint32_t v = unit(i);
      if (v >= 0xDC00 && v <= 0xDFFF) {
        i += 2;
        // Each half carries ten bits. For D83D DE00 this is (3D << 10) + 200 + 10000, all in hex,
        // which gives U+1F600.
        append_utf8(out, ((u - 0xD800) << 10) + (v - 0xDC00) + 0x10000);
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) out += kReplacement;
    else append_utf8(out, u);
  }
  if (i < in.size()) out += kReplacement;  // an odd byte at the end
  return out;
}

std::string decode_iconv(std::string_view in, const char* from) {
  iconv_t cd = iconv_open("UTF-8", from);
  // When iconv does not offer the set, the body is read as UTF-8 rather than refused.
  if (cd == reinterpret_cast<iconv_t>(-1)) return decode_utf8(in);
  std::string out;
  std::string buf(4096, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t left = in.size();
  // iconv moves src and left forward itself, so each round resumes where the last one stopped. A
  // body that outgrows the 4096-byte buffer just takes more rounds.
  while (left > 0) {
    char* dst = buf.data();
    std::size_t room = buf.size();
    const std::size_t rc = iconv(cd, &src, &left, &dst, &room);
    out.append(buf.data(), buf.size() - room);
    // E2BIG only means that the buffer is full, and its content has been saved above. After other
    // errors iconv stays at the offending byte, so it has to be stepped over here or the loop
    // would never end.
    if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
      out += kReplacement;  // a byte without a character in that set
      ++src;
      --left;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string decode_body_text(std::string_view body, const std::optional<std::string>& content_type) {
  // A body shorter than the mark yields a shorter substring and simply does not match. The mark is
  // cut off before decoding, so it never reaches the text.
  auto starts = [&](std::string_view bom) { return body.substr(0, bom.size()) == bom; };
  if (starts("\xEF\xBB\xBF")) return decode_utf8(body.substr(3));
  if (starts("\xFF\xFE")) return decode_utf16(body.substr(2), true);
  if (starts("\xFE\xFF")) return decode_utf16(body.substr(2), false);
  const auto charset = charset_of(content_type);
  if (charset) {
    for (const Label& l : kLabels) {
      // A label missing from the table falls out of the loop to the UTF-8 default at the end.
      if (*charset != l.name) continue;
      switch (l.set) {
        case Charset::Utf8: return decode_utf8(body);
        case Charset::Utf16Le: return decode_utf16(body, true);
        case Charset::Utf16Be: return decode_utf16(body, false);
        case Charset::Iconv: return decode_iconv(body, l.iconv_name);
      }
    }
  }
  return decode_utf8(body);
}

std::variant<nlohmann::json, std::string> response_json(const HttpResponse& response) {
  const std::string text = decode_body_text(response.body, response.header("content-type"));
  auto parsed = json_reader::parse_document(text);
  if (auto* err = std::get_if<json_reader::ReadError>(&parsed)) return err->text();
  return std::move(std::get<nlohmann::json>(parsed));
}

}  // namespace quorvane
