/*
 * Posts a JSON payload to a carrier's address and stores the label from the answer as a PDF file.
 * The arguments are read first, then the request is sent, and only a 2xx answer gets as far as
 * creating the folder. From there the content type picks the path: a PDF body is written as it
 * came, anything else is parsed as JSON and the label is taken from a base64 field. Each failure
 * leaves as a CommandError with a prefix or text that tells the step.
 */
#include "commands/shipping/carrier_label.h"

#include "commands/shipping/label_utils.h"
#include "lib/command_error.h"
#include "lib/http_client.h"
#include "lib/json_reader.h"
#include "lib/response_json.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace quorvane::shipping {
namespace {

// `pdf_field` and `tracking_field` are dotted paths into a JSON answer, not just plain member
// names; their defaults hold when the argument is absent or not a string.
struct LabelArgs {
  std::string url;
  std::optional<std::string> auth_header;
  nlohmann::json payload;
  std::string save_dir;
  std::string order_id;
  std::string carrier;
  std::string pdf_field = "label";
  std::string tracking_field = "tracking_number";
};

// A member that is not a JSON string counts as absent.
std::optional<std::string> text_member(const nlohmann::json& args, const char* key) {
  if (!args.is_object()) return std::nullopt;
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// An empty string passes; only an absent or non-string member throws.
std::string required(const nlohmann::json& args, const char* key) {
  auto v = text_member(args, key);
  if (!v) throw CommandError(std::string("missing ") + key);
  return *v;
}

LabelArgs read_args(const nlohmann::json& args) {
  LabelArgs a;
  a.url = required(args, "url");
  a.auth_header = text_member(args, "auth_header");
  // The payload may be any JSON value. Without one it stays null, and the request body is then the
  // text "null".
  if (args.is_object() && args.contains("payload")) a.payload = args.at("payload");
  a.save_dir = required(args, "save_dir");
  a.order_id = required(args, "order_id");
  a.carrier = required(args, "carrier");
  if (auto v = text_member(args, "pdf_field")) a.pdf_field = *v;
  if (auto v = text_member(args, "tracking_field")) a.tracking_field = *v;
  return a;
}

// "" unless every byte is a tab or printable ASCII.
std::string content_type_of(const HttpResponse& r) {
  auto v = r.header("Content-Type");
  if (!v) return "";
  for (unsigned char c : *v) {
    if (c != '\t' && (c < 32 || c > 126)) return "";
  }
  return *v;
}

// Replaces an existing file of that name. Opening, writing and flushing each leave their failure
// in the stream state, so the single check at the end catches all three.
void write_file(const std::filesystem::path& path, const char* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(data, static_cast<std::streamsize>(size));
  if (out) out.flush();
  if (!out) throw CommandError(std::string("write pdf: ") + std::strerror(errno));
}

std::string trim_unicode_space(std::string_view s) {
  // ASCII white space plus the no-break and ideographic spaces a service might put around data.
  auto is_space_at_front = [](std::string_view t) -> std::size_t {
    // Gives the byte length of the space character at the front, or 0 when there is none, which
    // ends the loop below.
    if (t.empty()) return 0;
    unsigned char c = t[0];
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) return 1;
    if (t.substr(0, 2) == "\xC2\xA0" || t.substr(0, 2) == "\xC2\x85") return 2;
    if (t.substr(0, 3) == "\xE3\x80\x80" || t.substr(0, 3) == "\xE2\x80\xA8" || t.substr(0, 3) == "\xE2\x80\xA9")
      return 3;
    return 0;
  };
  while (std::size_t n = is_space_at_front(s)) s.remove_prefix(n);
  while (!s.empty()) {
    unsigned char c = s.back();
    if (c == ' ' || (c >= 0x09 && c <= 0x0D)) {
      s.remove_suffix(1);
      continue;
    }
    // The whole sequence is compared, because its last byte alone proves nothing: "à" is C3 A0 and
    // also ends in A0.
    if (s.size() >= 2 && (s.substr(s.size() - 2) == "\xC2\xA0" || s.substr(s.size() - 2) == "\xC2\x85")) {
      s.remove_suffix(2);
      continue;
    }
    if (s.size() >= 3 && (s.substr(s.size() - 3) == "\xE3\x80\x80" || s.substr(s.size() - 3) == "\xE2\x80\xA8" ||
                          s.substr(s.size() - 3) == "\xE2\x80\xA9")) {
      s.remove_suffix(3);
      continue;
    }
    break;
  }
  return std::string(s);
}

}  // namespace

boost::asio::awaitable<nlohmann::json> create_carrier_label(
    const nlohmann::json& raw, boost::asio::thread_pool& pool,
    std::function<std::optional<std::string>(const std::string& url)> redirect_check) {
  const LabelArgs a = read_args(raw);

  auto built = http_client_with_timeout(30);
  if (auto* error = std::get_if<std::string>(&built)) throw CommandError(*error);
  const HttpClient client = std::get<HttpClient>(built);

  HttpRequest req;
  req.method = "POST";
  req.url = a.url;
  req.headers = {{"Content-Type", "application/json"}, {"Accept", "application/pdf, application/json"}};
  if (a.auth_header) req.headers.emplace_back("Authorization", *a.auth_header);
  req.max_body_bytes = kDefaultMaxBodyBytes;
  req.redirect_check = std::move(redirect_check);
  std::string body;
  // Serialising can fail, for instance on a string that isn't valid UTF-8; this is caught before
  // anything is sent.
  if (auto err = json_error_to_string(a.payload, body)) throw CommandError(*err);
  req.body = std::move(body);

  HttpOutcome outcome = co_await client.send(req, pool);
  if (auto* failure = std::get_if<HttpFailure>(&outcome)) throw CommandError(failure->message);
  const HttpResponse& response = std::get<HttpResponse>(outcome);
  // The carrier's own answer text goes into the error, so the caller sees why the request was
  // refused.
  if (response.status < 200 || response.status > 299) {
    throw CommandError("Carrier API HTTP " + std::to_string(response.status) + ": " +
                       decode_body_text(response.body, response.header("Content-Type")));
  }
  const std::string content_type = content_type_of(response);

  std::error_code ec;
  // A folder that already exists is not an error here.
  std::filesystem::create_directories(a.save_dir, ec);
  if (ec) throw CommandError("create_dir_all: " + ec.message());
  // Both parts are sanitised, so the name cannot hold a separator and the
  // file stays inside the folder.
  const std::filesystem::path path = std::filesystem::path(a.save_dir) /
                                     (sanitize_file_name(a.carrier) + "_" + sanitize_file_name(a.order_id) + ".pdf");

  nlohmann::json result;  // assembled at run time: keys ascending
  result["carrier"] = a.carrier;
  result["content_type"] = content_type;
  result["label_path"] = path.string();
  result["order_id"] = a.order_id;

  // A substring match, so parameters after the type do no harm. A missing or unprintable header
  // arrives as "" and takes the JSON path.
  if (content_type.find("pdf") != std::string::npos) {
    write_file(path, response.body.data(), response.body.size());
    result["envelope"] = nullptr;
    result["tracking_number"] = nullptr;
    co_return result;
  }

  auto parsed = json_reader::parse_document(decode_body_text(response.body, response.header("Content-Type")));
  if (auto* error = std::get_if<json_reader::ReadError>(&parsed)) throw CommandError("parse JSON: " + error->text());
  const nlohmann::json& envelope = std::get<nlohmann::json>(parsed);

  const nlohmann::json* label = json_lookup_path(envelope, a.pdf_field);
  if (label == nullptr || !label->is_string()) {
    throw CommandError("PDF field '" + a.pdf_field + "' missing in response");
  }
  const std::string& text = label->get_ref<const std::string&>();
  // Drops the prefix of a data URL: "data:application/pdf;base64,AAAA" leaves "AAAA". Base64 has
  // no comma, so plain data is kept whole.
  auto comma = text.rfind(',');
  const std::string data = trim_unicode_space(comma == std::string::npos ? text : text.substr(comma + 1));
  std::vector<unsigned char> bytes;
  // Decoding comes before writing, so bad data doesn't touch a file already at that path. The
  // decoder accepts no white space, hence the trim above; a line break inside the data still
  // fails.
  if (auto err = decode_base64_strict(data, bytes)) throw CommandError("base64 decode: " + *err);
  write_file(path, reinterpret_cast<const char*>(bytes.data()), bytes.size());

  const nlohmann::json* tracking = json_lookup_path(envelope, a.tracking_field);
  // A missing or non-string tracking value gives null instead of an error, since the label is
  // already saved by now.
  result["tracking_number"] = tracking != nullptr && tracking->is_string() ? *tracking : nlohmann::json(nullptr);
  result["envelope"] = envelope;
  co_return result;
}

}  // namespace quorvane::shipping
