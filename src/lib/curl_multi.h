#pragma once
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <curl/curl.h>

#include <memory>
#include <type_traits>
#include <utility>

namespace quorvane {

// Runs libcurl transfers on the async runtime instead of a blocking thread:
// one multi handle whose sockets Asio watches and whose timer is a steady
// timer on the given executor. Its use is serialised by a lock rather than a
// strand, so a transfer starts on the caller's own thread without a hop.
// Each easy handle keeps its own options, its time-out among them, so a
// transfer that hangs or fails holds up no other. Connections a transfer
// opens stay with this multi for the next transfer to the same peer, and
// close with it.
class CurlMulti {
 public:
  explicit CurlMulti(boost::asio::any_io_executor executor);
  // The one multi of the execution context behind `executor`, made on first
  // use and kept while anyone holds it; it is shut down with the context.
  static std::shared_ptr<CurlMulti> shared_on(const boost::asio::any_io_executor& executor);
  // Closes the kept connections. No transfer may still be awaited.
  ~CurlMulti();
  // Ends every transfer as aborted and closes the kept connections; later
  // transfers fail at once.
  void shut_down();
  CurlMulti(const CurlMulti&) = delete;
  CurlMulti& operator=(const CurlMulti&) = delete;

  // Runs `easy`, its options set and in no other multi, to its end and
  // completes with curl's result; the completion runs on the awaiting side's
  // own executor. Cancelling the operation removes the transfer at once and
  // completes with CURLE_ABORTED_BY_CALLBACK. The caller keeps `easy` and
  // everything its options point at alive until completion.
  template <class Token>
  auto async_transfer(CURL* easy, Token&& token) {
    return boost::asio::async_initiate<Token, void(CURLcode)>(
        [this](auto handler, CURL* e) {
          using Handler = std::decay_t<decltype(handler)>;
          auto slot = boost::asio::get_associated_cancellation_slot(handler);
          start(e, std::make_unique<PendingOf<Handler>>(std::move(handler), executor()), slot);
        },
        token, easy);
  }

 private:
  // A waiting caller, whatever the type of its completion handler.
  struct Pending {
    virtual ~Pending() = default;
    // `here`: the caller may resume on this thread (never while the multi is
    // locked, nor inside the call that started the transfer).
    virtual void complete(CURLcode result, bool here) = 0;
  };

  template <class Handler>
  struct PendingOf final : Pending {
    PendingOf(Handler h, const boost::asio::any_io_executor& fallback)
        : handler(std::move(h)),
          work(boost::asio::prefer(boost::asio::get_associated_executor(handler, fallback),
                                   boost::asio::execution::outstanding_work.tracked)) {}
    void complete(CURLcode result, bool here) override {
      auto call = [h = std::move(handler), result]() mutable { std::move(h)(result); };
      if (here) {
        boost::asio::dispatch(work, std::move(call));
      } else {
        boost::asio::post(work, std::move(call));
      }
    }
    Handler handler;
    boost::asio::any_io_executor work;
  };

  class Impl;
  boost::asio::any_io_executor executor() const;
  void start(CURL* easy, std::unique_ptr<Pending> pending, boost::asio::cancellation_slot slot);

  std::shared_ptr<Impl> impl_;
};

}  // namespace quorvane
