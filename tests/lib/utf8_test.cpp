#include "lib/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

// The last and first code point of each sequence length, and the largest.
TEST(Utf8, AppendsEachLengthAtItsBounds) {
  const std::pair<char32_t, std::string> cases[] = {
      {U'\0', std::string(1, '\0')},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xF3, "\xC3\xB3"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x20AC, "\xE2\x82\xAC"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& [cp, bytes] : cases) {
    std::string out = "x";
    quorvane::append_utf8(out, cp);
    EXPECT_EQ(out, "x" + bytes) << "U+" << std::hex << static_cast<unsigned>(cp);
  }
}

}  // namespace
