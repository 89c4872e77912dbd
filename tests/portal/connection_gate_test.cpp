// The connection bound's places: a pass holds one until it is dropped,
// released or replaced by another.
#include "commands/portal/connection_gate.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace quorvane::portal {
namespace {

// The expected count is taken while both passes still exist, whether or not they hold a place.
struct PassCase {
  const char* name;
  std::function<void(ConnectionGate&, ConnectionGate::Pass&, ConnectionGate::Pass&)> act;  // on two held passes
  std::size_t active_after;
};

// Two of four places are taken, then one action runs. Moving b onto a gives back a's old place and
// keeps b's, so 2 becomes 1. Assigning a new place enters first, 3 for a moment, then drops the
// old one, back to 2.
TEST(ConnectionGatePass, PlacesAreHandedBackExactlyOnce) {
  const PassCase cases[] = {
      {"nothing done", [](auto&, auto&, auto&) {}, 2},
      {"one released", [](auto&, auto& a, auto&) { a.release(); }, 1},
      {"one released twice", [](auto&, auto& a, auto&) { a.release(), a.release(); }, 1},
      {"one moved onto the other", [](auto&, auto& a, auto& b) { a = std::move(b); }, 1},
      {"a new place onto a held pass", [](auto& g, auto& a, auto&) { a = g.enter(); }, 2},
      {"moved into a new pass", [](auto&, auto& a, auto&) { ConnectionGate::Pass c(std::move(a)); }, 1},
      {"an empty pass onto a held one", [](auto&, auto& a, auto&) { a = ConnectionGate::Pass(); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto gate = std::make_shared<ConnectionGate>(4);
    {
      ConnectionGate::Pass a = gate->enter();
      ConnectionGate::Pass b = gate->enter();
      // The passes go in by reference, so released and moved-from ones are still destroyed at the
      // end of this block and must not give a place back again.
      c.act(*gate, a, b);
      EXPECT_EQ(gate->active(), c.active_after);
    }
    EXPECT_EQ(gate->active(), 0u) << "every place is back once the passes are gone";
  }
}

}  // namespace
}  // namespace quorvane::portal
