// Who gives way when every slot is taken: only a connection still waiting for
// its headers counts as a freed slot, and one that was chosen learns it when
// its read ends, so the bound on connections holds whichever comes first.
#include "webhook/header_waiters.h"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

namespace quorvane::webhook {
namespace {

using State = HeaderWaiters::State;
constexpr std::uint64_t kNewcomer = 1000;  // listed after every waiter here

struct Listed {
  std::shared_ptr<HeaderWaiters::Waiter> waiter = std::make_shared<HeaderWaiters::Waiter>();
  std::uint64_t key = 0;
};

class HeaderWaitersTest : public ::testing::Test {
 protected:
  Listed add() {
    Listed l;
    l.waiter->strand = io_.get_executor();
    l.key = list_.add(l.waiter);
    return l;
  }
  boost::asio::io_context io_;
  HeaderWaiters list_;
};

TEST_F(HeaderWaitersTest, OneWhoseHeadersArrivedKeepsItsSlotAndTheNextGivesWay) {
  auto first = add();
  auto second = add();
  EXPECT_TRUE(list_.finish(first.key, *first.waiter));
  EXPECT_TRUE(list_.evict_oldest(kNewcomer));
  EXPECT_EQ(first.waiter->state, State::Idle);
  EXPECT_EQ(second.waiter->state, State::Evicted);
  EXPECT_FALSE(list_.evict_oldest(kNewcomer)) << "no one else was waiting";
  EXPECT_FALSE(list_.finish(second.key, *second.waiter)) << "the evicted one must close";
  EXPECT_EQ(list_.size(), 0u);
}

TEST_F(HeaderWaitersTest, AnEvictionCountsOnlyWhenItEndedAWaitingConnection) {
  // Listed, but its headers came first: the state says so before the key is gone.
  auto arrived = add();
  arrived.waiter->state = State::Idle;
  EXPECT_FALSE(list_.evict_oldest(kNewcomer));
  EXPECT_EQ(arrived.waiter->state, State::Idle);

  // A keep-alive connection waits again under a new key and can then give way.
  arrived.key = list_.add(arrived.waiter);
  EXPECT_TRUE(list_.evict_oldest(kNewcomer));
  EXPECT_FALSE(list_.finish(arrived.key, *arrived.waiter));
}

TEST_F(HeaderWaitersTest, TheNewcomerNeverGivesWayToItself) {
  auto newcomer = add();
  EXPECT_FALSE(list_.evict_oldest(newcomer.key)) << "no one older is waiting: the newcomer is refused";
  EXPECT_EQ(newcomer.waiter->state, State::Waiting);
}

}  // namespace
}  // namespace quorvane::webhook
