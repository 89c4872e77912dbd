#pragma once
// The connections that are waiting for a request's headers, oldest first.
// When every slot is taken, the oldest of them gives its place to a new
// connection: senders that never finish their headers cannot keep out a
// request that arrives whole, while requests whose headers are complete keep
// their slots until their own time-outs.
#include <boost/asio/any_io_executor.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace quorvane::webhook {

class SocketDeadline;

class HeaderWaiters {
 public:
  // What a connection shares with the list. `waiting` is touched on the
  // connection's strand only: an eviction that arrives after the headers did
  // finds it false and leaves the request alone.
  struct Waiter {
    std::weak_ptr<SocketDeadline> deadline;
    boost::asio::any_io_executor strand;
    bool waiting = false;
  };

  // On the connection's strand, when it starts to wait for headers; the key removes it again.
  std::uint64_t add(std::shared_ptr<Waiter> waiter);
  // On the connection's strand, when the header read has ended; nothing when it was evicted already.
  void remove(std::uint64_t key);
  // Ends the oldest connection still waiting for headers; false when there is none.
  bool evict_oldest();
  std::size_t size();
  // Forgets every waiter; before the event loops their strands belong to are destroyed.
  void clear();

 private:
  std::mutex m_;
  std::uint64_t next_key_ = 0;
  std::map<std::uint64_t, std::shared_ptr<Waiter>> waiting_;
};

}  // namespace quorvane::webhook
