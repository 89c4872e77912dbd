// Transfers driven by one multi handle on the runtime: each ends on its own
// terms (answer, time-out, refusal, cancellation) whatever the others do.
#include "lib/curl_multi.h"
#include "lib/runtime.h"
#include "support/keep_alive_peer.h"
#include "support/raw_peer.h"
#include "support/silent_peer.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <mutex>

namespace quorvane {
namespace {

using testing::KeepAlivePeer;
using testing::KeptAnswer;
using testing::RawPeer;
using testing::SilentPeer;

// One GET on its own easy handle: the body it collects and the result.
struct Get {
  explicit Get(const std::string& url, long timeout_ms) : easy(curl_easy_init()) {
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout_ms);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* user) {
          static_cast<std::string*>(user)->append(d, s * n);
          return s * n;
        });
  }
  ~Get() { curl_easy_cleanup(easy); }
  Get(const Get&) = delete;
  Get& operator=(const Get&) = delete;

  CURL* easy;
  std::string body;
};

// Results by name, in the order the transfers ended.
class Ends {
 public:
  auto handler(std::string name) {
    return [this, name](CURLcode rc) {
      std::lock_guard lk(m_);
      results_[name] = rc;
      order_.push_back(name);
      cv_.notify_all();
    };
  }
  void wait_for(size_t n) {
    std::unique_lock lk(m_);
    ASSERT_TRUE(cv_.wait_for(lk, std::chrono::seconds(30), [&] { return order_.size() >= n; }))
        << order_.size() << " of " << n << " transfers ended";
  }
  CURLcode result(const std::string& name) {
    std::lock_guard lk(m_);
    return results_.at(name);
  }
  std::vector<std::string> order() {
    std::lock_guard lk(m_);
    return order_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::map<std::string, CURLcode> results_;
  std::vector<std::string> order_;
};

KeptAnswer echo_path(const std::string& head, int) {
  const auto start = head.find(' ') + 1;
  return KeptAnswer{200, head.substr(start, head.find(' ', start) - start)};
}

// A port nothing listens on: bound, then let go without listening.
int closed_port() {
  int port = 0;
  const int fd = RawPeer::listen_on(INADDR_LOOPBACK, 1, port);
  ::close(fd);
  return port;
}

TEST(CurlMulti, ManyTransfersAtOnceEachGetsItsOwnAnswer) {
  KeepAlivePeer peer(echo_path);
  Runtime rt{2};
  CurlMulti multi(rt.executor());
  Ends ends;
  std::vector<std::unique_ptr<Get>> gets;
  constexpr int kTransfers = 40;
  for (int i = 0; i < kTransfers; ++i) {
    gets.push_back(std::make_unique<Get>(peer.url("/t" + std::to_string(i)), 10000));
    multi.async_transfer(gets.back()->easy, ends.handler(std::to_string(i)));
  }
  ends.wait_for(kTransfers);
  for (int i = 0; i < kTransfers; ++i) {
    EXPECT_EQ(ends.result(std::to_string(i)), CURLE_OK) << i;
    EXPECT_EQ(gets[i]->body, "/t" + std::to_string(i));
  }
  EXPECT_EQ(peer.heads().size(), static_cast<size_t>(kTransfers));
}

// One transfer that hangs, one refused and several answered, started together:
// the answered ones end first, the refused one at once, the hanging one at its
// own time-out.
TEST(CurlMulti, EachTransferEndsOnItsOwnTerms) {
  KeepAlivePeer answering(echo_path);
  SilentPeer silent;
  Runtime rt{2};
  CurlMulti multi(rt.executor());
  Ends ends;
  Get hanging(silent.peer.url("/hang"), 1500);
  Get refused("http://127.0.0.1:" + std::to_string(closed_port()) + "/", 10000);
  std::vector<std::unique_ptr<Get>> answered;
  multi.async_transfer(hanging.easy, ends.handler("hanging"));
  multi.async_transfer(refused.easy, ends.handler("refused"));
  for (int i = 0; i < 5; ++i) {
    answered.push_back(std::make_unique<Get>(answering.url("/a" + std::to_string(i)), 10000));
    multi.async_transfer(answered.back()->easy, ends.handler("answered" + std::to_string(i)));
  }
  ends.wait_for(7);
  EXPECT_EQ(ends.result("hanging"), CURLE_OPERATION_TIMEDOUT);
  EXPECT_EQ(ends.result("refused"), CURLE_COULDNT_CONNECT);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(ends.result("answered" + std::to_string(i)), CURLE_OK);
    EXPECT_EQ(answered[i]->body, "/a" + std::to_string(i));
  }
  EXPECT_EQ(ends.order().back(), "hanging");
  // The multi is still sound after a time-out: a new transfer goes through.
  Get after(answering.url("/after"), 10000);
  multi.async_transfer(after.easy, ends.handler("after"));
  ends.wait_for(8);
  EXPECT_EQ(ends.result("after"), CURLE_OK);
  EXPECT_EQ(after.body, "/after");
}

// Cancelling one waiting transfer ends it at once and closes its connection;
// the other transfer waiting beside it is untouched and still times out.
TEST(CurlMulti, CancellingOneTransferLeavesTheOther) {
  SilentPeer first, second;
  Runtime rt{2};
  CurlMulti multi(rt.executor());
  Ends ends;
  Get cancelled(first.peer.url("/"), 60000);
  Get kept(second.peer.url("/"), 1500);
  boost::asio::cancellation_signal signal;
  multi.async_transfer(cancelled.easy, boost::asio::bind_cancellation_slot(signal.slot(), ends.handler("cancelled")));
  multi.async_transfer(kept.easy, ends.handler("kept"));
  ASSERT_TRUE(SilentPeer::wait_for(first.asked) && SilentPeer::wait_for(second.asked));
  boost::asio::post(rt.executor(), [&] { signal.emit(boost::asio::cancellation_type::terminal); });
  ends.wait_for(2);
  EXPECT_EQ(ends.order(), (std::vector<std::string>{"cancelled", "kept"}));
  EXPECT_EQ(ends.result("cancelled"), CURLE_ABORTED_BY_CALLBACK);
  EXPECT_EQ(ends.result("kept"), CURLE_OPERATION_TIMEDOUT);
  EXPECT_TRUE(SilentPeer::wait_for(first.hung_up));
}

// Connections outlive a transfer on the multi and serve the next one to the
// same peer; ending the multi closes them.
TEST(CurlMulti, KeepsConnectionsUntilItEnds) {
  KeepAlivePeer peer(echo_path);
  Runtime rt{2};
  auto multi = std::make_unique<CurlMulti>(rt.executor());
  Ends ends;
  Get get(peer.url("/same"), 10000);
  for (int i = 0; i < 3; ++i) {
    multi->async_transfer(get.easy, ends.handler(std::to_string(i)));
    ends.wait_for(static_cast<size_t>(i) + 1);
    EXPECT_EQ(ends.result(std::to_string(i)), CURLE_OK);
  }
  EXPECT_EQ(peer.connections(), 1);
  EXPECT_EQ(peer.hangups(), 0);
  multi.reset();
  for (int i = 0; i < 500 && peer.hangups() == 0; ++i) ::usleep(10000);
  EXPECT_EQ(peer.hangups(), 1);
  multi = std::make_unique<CurlMulti>(rt.executor());
  multi->async_transfer(get.easy, ends.handler("fresh"));
  ends.wait_for(4);
  EXPECT_EQ(ends.result("fresh"), CURLE_OK);
  EXPECT_EQ(peer.connections(), 2);
}

}  // namespace
}  // namespace quorvane
