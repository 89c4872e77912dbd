/*
 * Answers window and webview queries by operation name when there is no native window, from fixed
 * values and the "window" entry of the built-in application. An operation not listed gives
 * nullopt, which differs from a JSON null: null is itself an answer.
 */
#include "host/acl/grant.h"
#include "host/facilities/window/window_answers.h"

namespace quorvane::host {

std::optional<nlohmann::ordered_json> headless_window_answer(const std::string& op) {
  using J = nlohmann::ordered_json;
  // Read before the operation is looked at, so a missing "window", "width" or "height" entry
  // throws for every operation, even those that do not use it.
  const auto& w = builtin_application().at("window");
  J size{{"width", w.at("width")}, {"height", w.at("height")}};
  J origin{{"x", 0}, {"y", 0}};
  if (op == "window|inner_size" || op == "window|outer_size" || op == "webview|webview_size") return size;
  if (op == "window|inner_position" || op == "window|outer_position" || op == "webview|webview_position") return origin;
  if (op == "window|scale_factor") return 1.0;
  if (op == "window|title") return w.at("title");
  if (op == "window|theme") return "light";
  if (op == "window|get_all_windows") return J::array({w.at("label")});
  // Both keys carry the same label, since the one window holds one webview.
  if (op == "webview|get_all_webviews") return J::array({J{{"label", w.at("label")}, {"windowLabel", w.at("label")}}});
  if (op == "window|is_visible" || op == "window|is_focused" || op == "window|is_enabled" ||
      op == "window|is_resizable" || op == "window|is_closable" || op == "window|is_decorated" ||
      op == "window|is_maximizable" || op == "window|is_minimizable") {
    return true;
  }
  if (op == "window|is_maximized" || op == "window|is_minimized" || op == "window|is_fullscreen" ||
      op == "window|is_always_on_top") {
    return false;
  }
  // The page is shown by a browser elsewhere: no monitor is known here.
  if (op == "window|current_monitor" || op == "window|primary_monitor" || op == "window|monitor_from_point")
    return nullptr;
  if (op == "window|available_monitors") return J::array();
  return std::nullopt;
}

}  // namespace quorvane::host
