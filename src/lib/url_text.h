#pragma once
#include <string>
#include <string_view>

namespace quorvane {

// A URL as error texts and logs show it: scheme, host, port and path, never
// the user information, the query or the fragment (they may carry keys).
std::string url_for_messages(std::string_view url);

}  // namespace quorvane
