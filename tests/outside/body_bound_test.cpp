// Commands that read a service's reply stop at the same body bound as the
// HTTP facility: a service that streams without end is cut off, not kept.
#include "commands/marketplace/marketplace_commands.h"
#include "commands/shipping/carrier_label.h"
#include "lib/command_error.h"
#include "lib/http_client.h"
#include "scripted_peer.h"
#include "support/endless_body_peer.h"
#include "support/fake_app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace quorvane {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Well past the bound, so a reader without one would take all of it.
constexpr std::uint64_t kCap = kDefaultMaxBodyBytes + (64ull << 20);

struct BoundCase {
  std::string name;
  std::string content_type;
  std::function<void(Runtime&, CommandContext&, const std::string& url, const fs::path& dir)> call;
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.name; }

class EndlessReply : public ::testing::TestWithParam<BoundCase> {};

TEST_P(EndlessReply, StopsAtTheBoundWithItsText) {
  const BoundCase& c = GetParam();
  testing::EndlessBodyPeer peer(kCap, c.content_type);
  testing::FakeApp app;
  SharedState state;
  Runtime rt{2};
  CommandContext ctx{app, state, rt};
  const fs::path dir = fs::temp_directory_path() / ("quorvane-bound-" + std::to_string(::getpid()));
  std::string error;
  try {
    c.call(rt, ctx, peer.url("/endless"), dir);
  } catch (const CommandError& e) { error = e.what(); }
  EXPECT_EQ(error, "response body larger than the bound of " + std::to_string(kDefaultMaxBodyBytes) +
                       " bytes: " + peer.url("/endless"));
  EXPECT_LT(peer.sent(), kCap);
  EXPECT_FALSE(fs::exists(dir));
  fs::remove_all(dir);
}

template <class Body>
void form_post(Runtime& rt, CommandContext& ctx, Body body, json args) {
  CommandArgs a(std::move(args));
  testing::run_sync(rt, body(ctx, a));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, EndlessReply,
    ::testing::Values(
        BoundCase{"allegro_post", "application/json",
                  [](Runtime& rt, CommandContext& ctx, const std::string& url, const fs::path&) {
                    form_post(rt, ctx, &marketplace::allegro_post, {{"url", url}, {"authHeader", "Basic x"}});
                  }},
        BoundCase{"etsy_post", "application/json",
                  [](Runtime& rt, CommandContext& ctx, const std::string& url, const fs::path&) {
                    form_post(rt, ctx, &marketplace::etsy_post, {{"url", url}, {"body", "a=1"}});
                  }},
        BoundCase{"carrier label", "application/pdf",
                  [](Runtime& rt, CommandContext&, const std::string& url, const fs::path& dir) {
                    json args = {{"url", url}, {"save_dir", dir.string()}, {"order_id", "1"}, {"carrier", "dpd"}};
                    testing::run_sync(rt, shipping::create_carrier_label(args, rt.blocking_pool()));
                  }}),
    [](const ::testing::TestParamInfo<BoundCase>& info) {
      std::string n = info.param.name;
      for (auto& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

}  // namespace
}  // namespace quorvane
