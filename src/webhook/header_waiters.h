#pragma once
// The connections that are waiting for a request's headers, oldest first.
// When every slot is taken, the oldest of them gives its place to a new
// connection: senders that never finish their headers cannot keep out a
// request that arrives whole, while requests whose headers are complete keep
// their slots until their own time-outs.
#include <boost/asio/any_io_executor.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace quorvane::webhook {

class SocketDeadline;

class HeaderWaiters {
 public:
  enum class State { Idle, Waiting, Evicted };

  // What a connection shares with the list. Whether its headers or an eviction
  // came first is settled once, on `state`: an eviction counts as a freed slot
  // only when it ended a connection that was still waiting.
  struct Waiter {
    std::weak_ptr<SocketDeadline> deadline;  // set on the connection's strand
    boost::asio::any_io_executor strand;
    std::atomic<State> state{State::Idle};
  };

  // When a connection starts to wait for headers (from its acceptance on); the key finishes it.
  std::uint64_t add(std::shared_ptr<Waiter> waiter);
  // When the header read has ended: false when the connection was evicted first and must close.
  bool finish(std::uint64_t key, Waiter& waiter);
  // Ends the oldest connection still waiting for headers that was listed before
  // `newcomer` (the one that needs its slot); false when there is none.
  bool evict_oldest(std::uint64_t newcomer);
  std::size_t size();
  // Forgets every waiter; before the event loops their strands belong to are destroyed.
  void clear();

 private:
  std::mutex m_;
  std::uint64_t next_key_ = 0;
  std::map<std::uint64_t, std::shared_ptr<Waiter>> waiting_;
};

}  // namespace quorvane::webhook
