// Replies reach the window's page as a string literal that JavaScriptCore must read
// back as exactly the text that was sent (checked with the web view's own engine).
#include "host/window/js_string_literal.h"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

namespace quorvane::host {
namespace {

std::string evaluated(const std::string& script) {
  JSCContext* context = jsc_context_new();
  JSCValue* value = jsc_context_evaluate(context, script.c_str(), static_cast<gssize>(script.size()));
  gchar* text = jsc_value_to_string(value);
  std::string out(text);
  g_free(text);
  g_object_unref(value);
  g_object_unref(context);
  return out;
}

TEST(JsStringLiteral, TheEngineReadsBackTheSameText) {
  const std::vector<std::string> texts = {
      R"({"id":7,"ok":[{"name":"PLA \"Basic\"","path":"C:\\prints\\a.stl"}]})",
      "line one\nline two\r\n\ttabbed",
      std::string("bell \x07 escape \x1b unit \x1f"),
      "separators \xE2\x80\xA8 and \xE2\x80\xA9 inside",
      "Zażółć gęślą jaźń, Größe, 🖨️",
      "</script><!-- --> ${not a template}",
      "",
  };
  for (const auto& text : texts) {
    EXPECT_EQ(evaluated(js_string_literal(text)), text) << text;
    // The literal is one line: nothing in it can end the statement early.
    EXPECT_EQ(js_string_literal(text).find('\n'), std::string::npos);
  }
  EXPECT_EQ(evaluated("JSON.stringify(JSON.parse(" + js_string_literal(texts[0]) + "))"), texts[0]);
  EXPECT_EQ(js_string_literal(std::string("a\0b", 3)), "\"a\\u0000b\"");
}

}  // namespace
}  // namespace quorvane::host
