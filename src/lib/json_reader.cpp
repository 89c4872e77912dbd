/*
 * Reads JSON text into nlohmann::json values, or skips over values without building them, and
 * reports failures with a line and column. Reader keeps one position, index_, which the parse and
 * ignore methods move forward over the same text. A caller peeks at a byte, eats it and then calls
 * the method for what follows, so most methods start just after the byte that chose them. A
 * failure is thrown as ReadFailure from any depth, and parse_document turns it into a returned
 * ReadError. The functions at the end render numbers and strings for messages such as those of
 * describe_unexpected.
 */
#include "lib/json_reader.h"

#include "lib/utf8.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace quorvane::json_reader {
namespace {

constexpr const char* kEofValue = "EOF while parsing a value";
constexpr const char* kEofString = "EOF while parsing a string";
constexpr const char* kEofObject = "EOF while parsing an object";
constexpr const char* kEofList = "EOF while parsing a list";
constexpr const char* kInvalidNumber = "invalid number";
constexpr const char* kOutOfRange = "number out of range";

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Decodes each sequence instead of only checking its byte pattern, because overlong forms,
// surrogates and values above 0x10FFFF have well-formed patterns.
bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  const auto* b = reinterpret_cast<const unsigned char*>(s.data());
  while (i < s.size()) {
    unsigned c = b[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    std::size_t n;
    // Smallest code point that needs this sequence length. The bytes C0 80 decode to 0, below
    // 0x80, and so are refused as overlong.
    unsigned min;
    if ((c & 0xE0) == 0xC0) {
      n = 1;
      min = 0x80;
      c &= 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      n = 2;
      min = 0x800;
      c &= 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      n = 3;
      min = 0x10000;
      c &= 0x07;
    } else return false;
    // The last continuation byte sits at i + n, so that index must lie inside the text before the
    // loop reads it.
    if (i + n >= s.size()) return false;
    for (std::size_t k = 1; k <= n; ++k) {
      if ((b[i + k] & 0xC0) != 0x80) return false;
      c = (c << 6) | (b[i + k] & 0x3F);
    }
    // ED A0 80 decodes to 0xD800 and F4 90 80 80 to 0x110000; both have valid byte patterns and
    // are refused only here.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The path prefix appears only when a path has been set; error_at leaves it empty.
std::string ReadError::text() const {
  std::string out;
  if (!path.empty()) out = path + ": ";
  out += message + " at line " + std::to_string(line) + " column " + std::to_string(column);
  return out;
}

ReadError Reader::error_at(ErrorKind kind, std::string message, std::size_t index) const {
  std::size_t start_of_line = 0;
  std::size_t lines = 1;
  for (std::size_t i = 0; i < index; ++i) {
    if (in_[i] == '\n') {
      ++lines;
      start_of_line = i + 1;
    }
  }
  return ReadError{kind, "", std::move(message), lines, index - start_of_line};
}

// For errors about a byte already consumed: index_ has moved past it, so the column names that
// byte.
void Reader::fail(ErrorKind kind, std::string message) const {
  throw ReadFailure(error_at(kind, std::move(message), index_));
}

// For errors about a byte only peeked at: counting one more byte makes the column name it. In "[1
// x" the x has index 3 and is reported at column 4. The clamp keeps an error at end of input from
// pointing past the text.
void Reader::fail_peek(ErrorKind kind, std::string message) const {
  throw ReadFailure(error_at(kind, std::move(message), std::min(index_ + 1, in_.size())));
}

// Skips whitespace but leaves the returned byte unread, so the caller must eat it. An empty result
// means the input has ended.
std::optional<unsigned char> Reader::peek_ws() {
  while (index_ < in_.size()) {
    const char c = in_[index_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return static_cast<unsigned char>(c);
    ++index_;
  }
  return std::nullopt;
}

// Expects the first letter to be eaten already; `rest` is what remains, such as "ull" for null. It
// doesn't look at the byte after the word, so "nullx" fails only when the caller reads on.
void Reader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (index_ >= in_.size()) fail(ErrorKind::Eof, kEofValue);
    if (in_[index_++] != expected) fail(ErrorKind::Syntax, "expected ident");
  }
}

// Reads the digits after an optional minus sign that the caller has already eaten; `positive`
// carries that sign. The result is U64 for non-negative integers, I64 for negative ones that fit,
// and F64 for everything else.
Number Reader::parse_integer(bool positive) {
  const std::size_t start = index_;
  if (index_ >= in_.size()) fail(ErrorKind::Eof, kEofValue);
  const unsigned char c = static_cast<unsigned char>(in_[index_++]);
  if (!is_digit(c)) fail(ErrorKind::Syntax, kInvalidNumber);
  // Only one leading zero.
  if (c == '0' && is_digit(peek_or_null())) fail_peek(ErrorKind::Syntax, kInvalidNumber);
  std::uint64_t significand = c - '0';
  bool overflowed = false;
  // A leading zero ends the integer part at once, so the loop is skipped for it.
  while (c != '0' && is_digit(peek_or_null())) {
    const std::uint64_t digit = peek_or_null() - '0';
    // Tests before multiplying, so the significand never wraps. At 1844674407370955161 a next
    // digit 5 gives exactly the 64-bit maximum and passes, while a 6 lowers the bound to
    // 1844674407370955160 and counts as overflow.
    if (!overflowed && significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) overflowed = true;
    // Digits are still consumed after an overflow, because finish_float converts the whole text
    // from `start` to index_.
    ++index_;
    if (!overflowed) significand = significand * 10 + digit;
  }
  const unsigned char next = peek_or_null();
  if (overflowed || next == '.' || next == 'e' || next == 'E') return parse_number_tail(positive, start, c != '0');
  Number n;
  if (significand == 0 && !positive) {
    n.kind = Number::Kind::F64;  // "-0" has no integer form
    n.f = -0.0;
  } else if (positive) {
    n.kind = Number::Kind::U64;
    n.u = significand;
  } else if (significand <= (std::uint64_t{1} << 63)) {
    n.kind = Number::Kind::I64;
    // 2^63 has no positive int64_t form, so the minimum is returned directly instead of by
    // negation.
    n.i = significand == (std::uint64_t{1} << 63) ? std::numeric_limits<std::int64_t>::min()
                                                  : -static_cast<std::int64_t>(significand);
  } else {
    // Below the int64_t minimum, an integer such as -9223372036854775809 becomes the nearest
    // double and loses precision.
    n.kind = Number::Kind::F64;
    n.f = -static_cast<double>(significand);
  }
  return n;
}

// The fraction and exponent after the integer digits, or integer digits past
// 64 bits: the number is a double.
Number Reader::parse_number_tail(bool positive, std::size_t start, bool nonzero) {
  Number n;
  n.kind = Number::Kind::F64;
  const unsigned char next = peek_or_null();
  if (next == '.') {
    ++index_;
    bool digits = false;
    while (is_digit(peek_or_null())) {
      nonzero = nonzero || peek_or_null() != '0';
      ++index_;
      digits = true;
    }
    if (!digits) {
      // "1.x" is a syntax error at the x, while "1." at the end of the text counts as end of
      // input.
      if (peek()) fail_peek(ErrorKind::Syntax, kInvalidNumber);
      fail_peek(ErrorKind::Eof, kEofValue);
    }
  }
  if (peek_or_null() == 'e' || peek_or_null() == 'E') {
    ++index_;
    bool positive_exp = true;
    if (peek_or_null() == '+') ++index_;
    else if (peek_or_null() == '-') {
      ++index_;
      positive_exp = false;
    }
    if (index_ >= in_.size()) fail(ErrorKind::Eof, kEofValue);
    const unsigned char d = static_cast<unsigned char>(in_[index_++]);
    if (!is_digit(d)) fail(ErrorKind::Syntax, kInvalidNumber);
    std::int64_t exp = d - '0';
    while (is_digit(peek_or_null())) {
      exp = exp * 10 + (peek_or_null() - '0');
      ++index_;
      // Checked after each digit, so exp stays far inside 64 bits however long the exponent is.
      // 2147483647 still goes on to finish_float; 2147483648 is settled here.
      if (exp > std::numeric_limits<std::int32_t>::max()) {
        // Would be infinite; a zero significand or a negative exponent is just 0.
        if (nonzero && positive_exp) fail(ErrorKind::Syntax, kOutOfRange);
        while (is_digit(peek_or_null())) ++index_;
        n.f = positive ? 0.0 : -0.0;
        return n;
      }
    }
  }
  n.f = finish_float(start, positive, nonzero);
  return n;
}

// Converts the text between `start` and index_, which holds no minus sign, and applies the sign at
// the end. A result too small for a double becomes a signed zero, and one too large is an error.
double Reader::finish_float(std::size_t start, bool positive, bool nonzero) {
  const std::string_view text = in_.substr(start, index_ - start);
  double v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    // from_chars does not say which way: work out the decimal magnitude.
    std::int64_t int_digits = 0;
    std::size_t i = 0;
    while (i < text.size() && text[i] == '0') ++i;
    while (i < text.size() && is_digit(text[i])) {
      ++int_digits;
      ++i;
    }
    std::int64_t lead_frac_zeros = 0;
    // Leading zeros after the point matter only when the integer part has no significant digit, as
    // in 0.0001, where three zeros are counted.
    if (int_digits == 0 && i < text.size() && text[i] == '.') {
      ++i;
      while (i < text.size() && text[i] == '0') {
        ++lead_frac_zeros;
        ++i;
      }
    }
    std::int64_t exp = 0;
    auto e = text.find_first_of("eE");
    if (e != std::string_view::npos) {
      // The integer from_chars does not accept a leading plus sign, so it is stepped over.
      std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exp);
    }
    // Roughly the power of ten of the value. 1e400 gives 1 + 400 = 401, which is too large and
    // fails; 1e-400 gives 1 - 400 = -399, which is too small and becomes 0.
    const std::int64_t magnitude = (int_digits > 0 ? int_digits : -lead_frac_zeros) + exp;
    if (nonzero && magnitude > 0) fail(ErrorKind::Syntax, kOutOfRange);
    v = 0.0;
  } else if (std::isinf(v)) {
    fail(ErrorKind::Syntax, kOutOfRange);
  }
  return positive ? v : -v;
}

std::uint16_t Reader::hex_escape() {
  if (in_.size() - index_ < 4) {
    index_ = in_.size();
    fail(ErrorKind::Eof, kEofString);
  }
  int v = 0;
  bool ok = true;
  for (int k = 0; k < 4; ++k) {
    const int h = hex_value(static_cast<unsigned char>(in_[index_ + k]));
    // A bad digit is only noted, so that all four are consumed and the error column falls on the
    // last of the group.
    if (h < 0) ok = false;
    v = v * 16 + (h < 0 ? 0 : h);
  }
  index_ += 4;
  if (!ok) fail(ErrorKind::Syntax, "invalid escape");
  return static_cast<std::uint16_t>(v);
}

void Reader::parse_escape(std::string& out, bool keep) {
  if (index_ >= in_.size()) fail(ErrorKind::Eof, kEofString);
  const char ch = in_[index_++];
  switch (ch) {
    case '"': out.push_back('"'); return;
    case '\\': out.push_back('\\'); return;
    case '/': out.push_back('/'); return;
    case 'b': out.push_back('\b'); return;
    case 'f': out.push_back('\f'); return;
    case 'n': out.push_back('\n'); return;
    case 'r': out.push_back('\r'); return;
    case 't': out.push_back('\t'); return;
    case 'u': break;
    default: fail(ErrorKind::Syntax, "invalid escape");
  }
  const std::uint16_t n1 = hex_escape();
  if (!keep) return;  // skipped strings are not checked for surrogate pairs
  if (n1 >= 0xDC00 && n1 <= 0xDFFF) fail(ErrorKind::Syntax, "lone leading surrogate in hex escape");
  if (n1 < 0xD800 || n1 > 0xDBFF) {
    append_utf8(out, n1);
    return;
  }
  for (char expected : {'\\', 'u'}) {
    if (index_ >= in_.size()) fail(ErrorKind::Eof, kEofString);
    const char c = in_[index_++];
    if (c != expected) fail(ErrorKind::Syntax, "unexpected end of hex escape");
  }
  const std::uint16_t n2 = hex_escape();
  if (n2 < 0xDC00 || n2 > 0xDFFF) fail(ErrorKind::Syntax, "lone leading surrogate in hex escape");
  append_utf8(out, ((static_cast<std::uint32_t>(n1 - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000);
}

// Expects the opening quote to be eaten and consumes the closing one. Plain stretches are copied
// in one piece, and `start` is moved after each escape so that its source text is not copied.
std::string Reader::parse_string() {
  std::string out;
  std::size_t start = index_;
  while (true) {
    while (index_ < in_.size()) {
      const auto c = static_cast<unsigned char>(in_[index_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++index_;
    }
    if (index_ >= in_.size()) fail(ErrorKind::Eof, kEofString);
    const auto c = static_cast<unsigned char>(in_[index_]);
    out.append(in_.substr(start, index_ - start));
    // Steps over the stopping byte before judging it, so a control character is itself the
    // reported column.
    ++index_;
    if (c == '"') {
      // Checked once on the whole decoded string, so invalid bytes are reported at the closing
      // quote and not where they stand.
      if (!valid_utf8(out)) fail(ErrorKind::Syntax, "invalid unicode code point");
      return out;
    }
    if (c != '\\') fail(ErrorKind::Syntax, "control character (\\u0000-\\u001F) found while parsing a string");
    parse_escape(out, true);
    start = index_;
  }
}

// Follows parse_string without keeping the text. It does not check UTF-8, so a skipped string may
// hold bytes that parse_string refuses.
void Reader::ignore_string() {
  std::string scratch;
  while (true) {
    while (index_ < in_.size()) {
      const auto c = static_cast<unsigned char>(in_[index_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++index_;
    }
    if (index_ >= in_.size()) fail(ErrorKind::Eof, kEofString);
    const auto c = static_cast<unsigned char>(in_[index_++]);
    if (c == '"') return;
    if (c != '\\') fail(ErrorKind::Syntax, "control character (\\u0000-\\u001F) found while parsing a string");
    scratch.clear();
    parse_escape(scratch, false);
  }
}

// Checks only the form of a number and computes no value, so 1e999 can be skipped although
// parse_value refuses it as out of range. The caller has eaten any minus sign.
void Reader::ignore_integer() {
  const unsigned char c = peek_or_null();
  // A zero from peek_or_null leaves index_ in place, so the failure below does not count a byte
  // that was not read.
  if (c != 0) ++index_;
  if (c == '0') {
    if (is_digit(peek_or_null())) fail_peek(ErrorKind::Syntax, kInvalidNumber);
  } else if (c >= '1' && c <= '9') {
    while (is_digit(peek_or_null())) ++index_;
  } else {
    fail(ErrorKind::Syntax, kInvalidNumber);
  }
  if (peek_or_null() == '.') {
    ++index_;
    bool digits = false;
    while (is_digit(peek_or_null())) {
      ++index_;
      digits = true;
    }
    if (!digits) fail_peek(ErrorKind::Syntax, kInvalidNumber);
  }
  if (peek_or_null() == 'e' || peek_or_null() == 'E') {
    ++index_;
    if (peek_or_null() == '+' || peek_or_null() == '-') ++index_;
    const unsigned char d = peek_or_null();
    if (d != 0) ++index_;
    if (!is_digit(d)) fail(ErrorKind::Syntax, kInvalidNumber);
    while (is_digit(peek_or_null())) ++index_;
  }
}

// Iterative, so a skipped value may nest to any depth.
void Reader::ignore_value() {
  std::string frames;
  // The bracket around the value about to be read; `frames` holds the brackets further out. In
  // [1,{"a":2}] this is '{' while 2 is read, with '[' in `frames`. The closing '}' then takes '['
  // back, and the ']' finds `frames` empty and ends the skip.
  std::optional<char> enclosing;
  while (true) {
    auto p = peek_ws();
    if (!p) fail_peek(ErrorKind::Eof, kEofValue);
    std::optional<char> frame;
    switch (*p) {
      case 'n':
        eat();
        parse_ident("ull");
        break;
      case 't':
        eat();
        parse_ident("rue");
        break;
      case 'f':
        eat();
        parse_ident("alse");
        break;
      case '-':
        eat();
        ignore_integer();
        break;
      case '"':
        eat();
        ignore_string();
        break;
      case '[':
      case '{':
        if (enclosing) frames.push_back(*enclosing);
        enclosing.reset();
        eat();
        frame = static_cast<char>(*p);
        break;
      default:
        if (is_digit(*p)) {
          ignore_integer();
          break;
        }
        fail_peek(ErrorKind::Syntax, "expected value");
    }
    bool accept_comma;
    char current;
    if (frame) {
      // Right after an opening bracket no comma may come, but the container may close at once.
      // After a value, a comma or a closing bracket is required.
      accept_comma = false;
      current = *frame;
    } else if (enclosing) {
      accept_comma = true;
      current = *enclosing;
      enclosing.reset();
    } else if (!frames.empty()) {
      accept_comma = true;
      current = frames.back();
      frames.pop_back();
    } else {
      return;
    }
    // Runs more than once when several containers close in a row, as in "]]}". It leaves when
    // another element or key is due.
    while (true) {
      auto q = peek_ws();
      if (!q) fail_peek(ErrorKind::Eof, current == '[' ? kEofList : kEofObject);
      if (*q == ',' && accept_comma) {
        eat();
        break;
      }
      const bool closes = (*q == ']' && current == '[') || (*q == '}' && current == '{');
      if (!closes) {
        if (accept_comma) fail_peek(ErrorKind::Syntax, current == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
        break;
      }
      eat();
      if (frames.empty()) return;
      current = frames.back();
      frames.pop_back();
      accept_comma = true;
    }
    // In an object, the key and its colon are consumed here, so the outer loop starts at a value
    // in both kinds of container.
    if (current == '{') {
      auto k = peek_ws();
      if (!k) fail_peek(ErrorKind::Eof, kEofObject);
      if (*k != '"') fail_peek(ErrorKind::Syntax, "key must be a string");
      eat();
      ignore_string();
      auto colon = peek_ws();
      if (!colon) fail_peek(ErrorKind::Eof, kEofObject);
      if (*colon != ':') fail_peek(ErrorKind::Syntax, "expected `:`");
      eat();
    }
    enclosing = current;
  }
}

// Names the value at the current position for an error message. Scalars are consumed and a
// malformed one raises its own error, while arrays and objects are named from their bracket, which
// stays unread. Whitespace is not skipped, so the position must already be on the value.
std::string Reader::describe_unexpected() {
  const unsigned char c = peek_or_null();
  switch (c) {
    case 'n':
      eat();
      parse_ident("ull");
      return "null";
    case 't':
      eat();
      parse_ident("rue");
      return "boolean `true`";
    case 'f':
      eat();
      parse_ident("alse");
      return "boolean `false`";
    case '-': eat(); return describe_number(parse_integer(false));
    case '"': eat(); return "string " + quote_text(parse_string());
    case '[': return "sequence";
    case '{': return "map";
    default:
      if (is_digit(c)) return describe_number(parse_integer(true));
      fail_peek(ErrorKind::Syntax, "expected value");
  }
}

// Called before the bracket is eaten, so the error points at the bracket that goes too deep. With
// depth_left_ at 1, [1] is read but [[1]] fails at its second bracket.
void Reader::enter() {
  if (depth_left_ == 0) fail_peek(ErrorKind::Syntax, "recursion limit exceeded");
  --depth_left_;
}

// Moves to the next key and decodes it into `key`, leaving the colon for parse_colon. It returns
// false at '}' without eating it, which is left to end_object. `first` must start true for each
// object: it lets the first key come without a comma, and later keys need one.
bool Reader::next_key(bool& first, std::string& key) {
  auto p = peek_ws();
  if (!p) fail_peek(ErrorKind::Eof, kEofObject);
  if (*p == '}') return false;
  if (!first) {
    if (*p != ',') fail_peek(ErrorKind::Syntax, "expected `,` or `}`");
    eat();
    p = peek_ws();
  }
  first = false;
  if (!p) fail_peek(ErrorKind::Eof, kEofValue);
  if (*p == '"') {
    eat();
    key = parse_string();
    return true;
  }
  // Reached only after a comma, since a '}' in first position has already returned false.
  if (*p == '}') fail_peek(ErrorKind::Syntax, "trailing comma");
  fail_peek(ErrorKind::Syntax, "key must be a string");
}

void Reader::parse_colon() {
  auto p = peek_ws();
  if (!p) fail_peek(ErrorKind::Eof, kEofObject);
  if (*p != ':') fail_peek(ErrorKind::Syntax, "expected `:`");
  eat();
}

// Consumes the '}' that next_key left unread. The error branches serve a caller that stops before
// next_key has returned false.
void Reader::end_object() {
  auto p = peek_ws();
  if (!p) fail_peek(ErrorKind::Eof, kEofObject);
  if (*p == '}') {
    eat();
    return;
  }
  if (*p == ',') fail_peek(ErrorKind::Syntax, "trailing comma");
  fail_peek(ErrorKind::Syntax, "trailing characters");
}

// The array counterpart of next_key, with the same use of `first`. On true the position is at the
// element's first byte, and on false the ']' is left for end_array.
bool Reader::next_element(bool& first) {
  auto p = peek_ws();
  if (!p) fail_peek(ErrorKind::Eof, kEofList);
  if (*p == ']') return false;
  if (!first) {
    if (*p != ',') fail_peek(ErrorKind::Syntax, "expected `,` or `]`");
    eat();
    p = peek_ws();
  }
  first = false;
  if (!p) fail_peek(ErrorKind::Eof, kEofValue);
  if (*p == ']') fail_peek(ErrorKind::Syntax, "trailing comma");
  return true;
}

void Reader::end_array() {
  auto p = peek_ws();
  if (!p) fail_peek(ErrorKind::Eof, kEofList);
  if (*p == ']') {
    eat();
    return;
  }
  if (*p == ',') {
    // The comma is eaten to see what follows it, so both errors below are placed after the comma.
    eat();
    auto q = peek_ws();
    if (q && *q == ']') fail_peek(ErrorKind::Syntax, "trailing comma");
  }
  fail_peek(ErrorKind::Syntax, "trailing characters");
}

void Reader::expect_end() {
  if (peek_ws()) fail_peek(ErrorKind::Syntax, "trailing characters");
}

// Recursive, with enter() bounding how deep arrays and objects may nest. A thrown failure leaves
// this method before leave() is reached, and index_ stays where reading stopped.
nlohmann::json Reader::parse_value() {
  auto p = peek_ws();
  if (!p) fail_peek(ErrorKind::Eof, kEofValue);
  switch (*p) {
    case 'n':
      eat();
      parse_ident("ull");
      return nullptr;
    case 't':
      eat();
      parse_ident("rue");
      return true;
    case 'f':
      eat();
      parse_ident("alse");
      return false;
    case '"': eat(); return parse_string();
    case '[': {
      enter();
      eat();
      nlohmann::json arr = nlohmann::json::array();
      bool first = true;
      while (next_element(first)) arr.push_back(parse_value());
      leave();
      end_array();
      return arr;
    }
    case '{': {
      enter();
      eat();
      nlohmann::json obj = nlohmann::json::object();
      bool first = true;
      // Local to this object, so the keys of nested objects can't overwrite it while their values
      // are read.
      std::string key;
      while (next_key(first, key)) {
        parse_colon();
        // A repeated key replaces the earlier value, so {"a":1,"a":2} gives 2.
        obj[key] = parse_value();
      }
      leave();
      end_object();
      return obj;
    }
    default: break;
  }
  const bool negative = *p == '-';
  if (negative || is_digit(*p)) {
    if (negative) eat();
    // The sign is eaten apart from the digits. A lone "-" therefore fails in parse_integer, as end
    // of input or as an invalid number.
    const Number n = parse_integer(!negative);
    switch (n.kind) {
      case Number::Kind::U64: return n.u;
      case Number::Kind::I64: return n.i;
      case Number::Kind::F64: return n.f;
    }
  }
  fail_peek(ErrorKind::Syntax, "expected value");
}

// The text must hold exactly one value, with nothing but whitespace around it. Only ReadFailure
// becomes a returned error; other exceptions, such as a failed allocation, pass through.
std::variant<nlohmann::json, ReadError> parse_document(std::string_view text, std::size_t max_depth) {
  Reader r(text, max_depth);
  try {
    nlohmann::json v = r.parse_value();
    r.expect_end();
    return v;
  } catch (const ReadFailure& f) { return f.error; }
}

// Writes the shortest digits that read back as the same double, and keeps a ".0" on whole numbers
// in plain notation so that they still look like floats. It takes digits and exponent from
// to_chars and places the point itself.
std::string format_float(double v) {
  if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
  std::string out;
  if (sci.front() == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  const auto e = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  int exp10 = 0;
  auto exp_text = sci.substr(e + 1);
  // As in finish_float, the integer from_chars would stop at the plus sign.
  if (!exp_text.empty() && exp_text.front() == '+') exp_text.remove_prefix(1);
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp10);
  const int n = static_cast<int>(digits.size());
  const int kk = exp10 + 1;  // position of the decimal point
  const int k = kk - n;
  // Whole numbers up to 16 digits are padded with zeros: 1e15 has kk 16 and k 15 and is written
  // out in full, while 1e16 has kk 17 and becomes "1e16".
  if (k >= 0 && kk <= 16) {
    out += digits + std::string(static_cast<std::size_t>(k), '0') + ".0";
  } else if (kk > 0 && kk <= 16) {
    // 1234.5 has the digits 12345 and kk 4, so the point goes after the fourth digit.
    out += digits.substr(0, static_cast<std::size_t>(kk)) + "." + digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    // 0.00001 has kk -4 and gets four zeros after the point; 0.000001 has kk -5 and becomes
    // "1e-6".
    out += "0." + std::string(static_cast<std::size_t>(-kk), '0') + digits;
  } else if (n == 1) {
    out += digits + "e" + std::to_string(kk - 1);
  } else {
    out += digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(kk - 1);
  }
  return out;
}

std::string describe_number(const Number& n) {
  switch (n.kind) {
    case Number::Kind::U64: return "integer `" + std::to_string(n.u) + "`";
    case Number::Kind::I64: return "integer `" + std::to_string(n.i) + "`";
    case Number::Kind::F64: return "floating point `" + format_float(n.f) + "`";
  }
  return {};
}

std::string quote_text(std::string_view s) {
  std::string out = "\"";
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          static const char* hex = "0123456789abcdef";
          out += "\\u{";
          if (c >= 0x10) out.push_back(hex[c >> 4]);
          out.push_back(hex[c & 0xF]);
          out += "}";
        } else {
          out.push_back(ch);
        }
    }
  }
  out += "\"";
  return out;
}

}  // namespace quorvane::json_reader
