/*
 * Command entry points for shipping labels: one passes its arguments to the carrier request, the
 * other builds a placeholder answer locally.
 */
#include "commands/shipping/carrier_label.h"
#include "commands/shipping/label_utils.h"
#include "commands/shipping/shipping_commands.h"

namespace quorvane::shipping {

boost::asio::awaitable<nlohmann::ordered_json> generate_shipping_label_real(CommandContext& ctx,
                                                                            const CommandArgs& args) {
  const nlohmann::json& label_args = args.value("args");
  // The callback keeps only a pointer, so the app behind `ctx` must outlive the request.
  AppHandle* app = &ctx.app;
  // Every redirect target is checked under this command's own name.
  std::function<std::optional<std::string>(const std::string&)> redirects = [app](const std::string& url) {
    return app->check_command_url("generate_shipping_label_real", url);
  };
  auto creating = create_carrier_label(label_args, ctx.runtime.blocking_pool(), std::move(redirects));
  nlohmann::json out = co_await std::move(creating);
  co_return out;
}

// Talks to no carrier: the tracking number is made from the order id.
boost::asio::awaitable<nlohmann::ordered_json> generate_shipping_label(CommandContext&, const CommandArgs& args) {
  const std::string order_id = args.text("orderId");
  nlohmann::json out;  // keys ascending
  out["carrier"] = args.text("carrier");
  out["label_url"] = nullptr;
  out["order_id"] = order_id;
  // At most 8 bytes of the id are used, without splitting a character: "ORD-123456" gives
  // "STUB-ORD-1234".
  out["tracking_number"] = "STUB-" + utf8_prefix(order_id, 8);
  co_return out;
}

}  // namespace quorvane::shipping
