// The OAuth form posts of the Allegro, eBay and Etsy sign-ins: one POST each,
// status and body handed back unjudged.
#include "commands/marketplace/form_post.h"
#include "commands/marketplace/marketplace_commands.h"

namespace quorvane::marketplace {

namespace {

// Redirects answer to the same services as the first address.
void judge_redirects(HttpRequest& req, CommandContext& ctx, const char* command) {
  AppHandle* app = &ctx.app;
  req.redirect_check = [app, command](const std::string& url) { return app->check_command_url(command, url); };
}

}  // namespace

boost::asio::awaitable<nlohmann::ordered_json> allegro_post(CommandContext& ctx, const CommandArgs& args) {
  HttpRequest req;
  req.url = args.text("url");
  // Form parameters travel in the query the caller built; the body stays empty.
  req.headers = {{"Authorization", args.text("authHeader")},
                 {"Content-Type", "application/x-www-form-urlencoded"},
                 {"Accept", "application/json"}};
  req.body = std::string();
  judge_redirects(req, ctx, "allegro_post");
  auto reply = co_await send_form_post(req, ctx.runtime.blocking_pool());
  co_return reply;
}

namespace {

void add_form_body(HttpRequest& req, const std::optional<std::string>& body) {
  if (!body) return;  // no body: neither a body nor a Content-Type
  req.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  req.body = *body;
}

}  // namespace

boost::asio::awaitable<nlohmann::ordered_json> ebay_post(CommandContext& ctx, const CommandArgs& args) {
  HttpRequest req;
  req.url = args.text("url");
  req.headers = {{"Authorization", args.text("authHeader")}, {"Accept", "application/json"}};
  add_form_body(req, args.opt_text("body"));
  judge_redirects(req, ctx, "ebay_post");
  auto reply = co_await send_form_post(req, ctx.runtime.blocking_pool());
  co_return reply;
}

boost::asio::awaitable<nlohmann::ordered_json> etsy_post(CommandContext& ctx, const CommandArgs& args) {
  HttpRequest req;
  req.url = args.text("url");
  req.headers = {{"Accept", "application/json"}};
  if (auto auth = args.opt_text("authHeader")) req.headers.emplace_back("Authorization", *auth);
  add_form_body(req, args.opt_text("body"));
  judge_redirects(req, ctx, "etsy_post");
  auto reply = co_await send_form_post(req, ctx.runtime.blocking_pool());
  co_return reply;
}

boost::asio::awaitable<nlohmann::ordered_json> sync_marketplace(CommandContext&, const CommandArgs& args) {
  nlohmann::json record;  // assembled at run time: keys ascending
  record["errors"] = 0u;
  record["platform"] = args.text("platform");
  record["synced"] = 0u;
  co_return record;
}

}  // namespace quorvane::marketplace
