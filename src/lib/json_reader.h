#pragma once
// A strict, position-tracking JSON reader whose failure texts are the ones the
// interface and outside services already know ("EOF while parsing a value at
// line 1 column 0"). It reads one byte buffer from the front: a whole document
// into a value, or token by token for record readers that report
// field-by-field failures (see webhook/webhook_payload.cpp).
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quorvane::json_reader {

// Syntax: not well-formed JSON. Eof: ended early (a syntax failure too).
// Data: well-formed, but the value does not fit what the reader wanted.
enum class ErrorKind { Syntax, Eof, Data };

struct ReadError {
  ErrorKind kind = ErrorKind::Syntax;
  std::string path;     // "source", "[4]", or empty for the document as a whole
  std::string message;  // "missing field `source`"
  std::size_t line = 0;
  std::size_t column = 0;

  bool is_data() const { return kind == ErrorKind::Data; }
  // "[path: ]message at line L column C"
  std::string text() const;
};

// Thrown by Reader; record readers catch it to add their path.
class ReadFailure : public std::exception {
 public:
  explicit ReadFailure(ReadError e) : error(std::move(e)) {}
  const char* what() const noexcept override { return error.message.c_str(); }
  ReadError error;
};

// A number as read: unsigned and signed integers stay exact, anything with a
// fraction, an exponent, "-0" or beyond 64 bits becomes a double.
struct Number {
  enum class Kind { U64, I64, F64 } kind = Kind::U64;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;
};

class Reader {
 public:
  static constexpr std::size_t kDefaultDepth = 128;

  explicit Reader(std::string_view input, std::size_t max_depth = kDefaultDepth) : in_(input), depth_left_(max_depth) {}

  std::size_t index() const { return index_; }

  // Skips JSON whitespace and returns the next byte without consuming it.
  std::optional<unsigned char> peek_ws();
  void eat() { ++index_; }

  // Failures positioned at the reading point, or just past the next byte.
  [[noreturn]] void fail(ErrorKind kind, std::string message) const;
  [[noreturn]] void fail_peek(ErrorKind kind, std::string message) const;
  ReadError error_at(ErrorKind kind, std::string message, std::size_t index) const;

  // Tokens. The caller has looked at the first byte with peek_ws().
  void parse_ident(std::string_view rest);  // after its first letter was eaten
  Number parse_integer(bool positive);      // at the first digit (a '-' already eaten)
  std::string parse_string();               // after the opening quote; checks UTF-8
  void ignore_string();                     // after the opening quote
  void ignore_value();                      // any value, any depth, not kept

  // Reads a scalar that did not fit and returns its description for
  // "invalid type: {}, expected {}"; "sequence"/"map" leave the bracket unread.
  std::string describe_unexpected();

  // Structure. next_key/next_element handle the commas and return false at the
  // closing bracket (left unread for end_object/end_array).
  void enter();  // one more level of arrays/objects, or "recursion limit exceeded"
  void leave() { ++depth_left_; }
  bool next_key(bool& first, std::string& key);
  void parse_colon();
  void end_object();
  bool next_element(bool& first);
  void end_array();
  void expect_end();  // only whitespace may follow

  // A whole value with every member kept (objects sorted by key, later
  // duplicates win).
  nlohmann::json parse_value();

 private:
  std::optional<unsigned char> peek() const {
    if (index_ < in_.size()) return static_cast<unsigned char>(in_[index_]);
    return std::nullopt;
  }
  unsigned char peek_or_null() const { return index_ < in_.size() ? static_cast<unsigned char>(in_[index_]) : 0; }
  Number parse_number_tail(bool positive, std::size_t start, bool nonzero);
  double finish_float(std::size_t start, bool positive, bool nonzero);
  void parse_escape(std::string& out, bool keep);
  std::uint16_t hex_escape();
  void ignore_integer();

  std::string_view in_;
  std::size_t index_ = 0;
  std::size_t depth_left_;
};

// Parses `text` as exactly one JSON value (whitespace may surround it).
std::variant<nlohmann::json, ReadError> parse_document(std::string_view text,
                                                       std::size_t max_depth = Reader::kDefaultDepth);

// The shortest text that reads back to `v`: "2.0", "2.5", "1e20", "1.5e-7".
std::string format_float(double v);

// "integer `5`" or "floating point `2.0`".
std::string describe_number(const Number& n);

// A text between double quotes with quotes, backslashes and control
// characters escaped; other characters unchanged.
std::string quote_text(std::string_view s);

}  // namespace quorvane::json_reader
