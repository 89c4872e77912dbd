#pragma once
// The webhook's answers: every one carries the cross-origin headers.
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include <string>

namespace quorvane::webhook {

using Response = boost::beast::http::response<boost::beast::http::string_body>;

// The exact success body: 43 bytes, keys in this order, no spaces.
inline constexpr const char* kSuccessBody = R"({"message":"Job queued","status":"success"})";

Response preflight_response(unsigned version);
Response empty_response(unsigned status, unsigned version);                   // 404, 405, 500
Response text_response(unsigned status, unsigned version, std::string text);  // 4xx refusals
Response json_response(unsigned status, unsigned version, std::string body);

// Adds content-length, date and the connection header before writing.
void finish_response(Response& res, bool keep_alive);

}  // namespace quorvane::webhook
