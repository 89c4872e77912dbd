#include "lib/curl_multi.h"

#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quorvane {
namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

class CurlMulti::Impl : public std::enable_shared_from_this<Impl> {
 public:
  using Ended = std::vector<std::pair<std::unique_ptr<Pending>, CURLcode>>;

  explicit Impl(asio::any_io_executor executor) : executor_(executor), timer_(executor) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
    if (multi_ == nullptr) return;
    curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, on_socket);
    curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, on_timer);
    curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
  }
  ~Impl() {
    shut_down();
    ended_.clear();  // the runtime is going away: callers are dropped, not resumed
  }

  const asio::any_io_executor& executor() const { return executor_; }

  // Runs `step` with the lock held, then resumes the callers whose transfers
  // it ended, outside the lock: a caller may start its next transfer or end
  // the multi as soon as it resumes.
  template <class Step>
  void locked(bool resume_here, Step step) {
    Ended ended;
    {
      const std::lock_guard hold(lock_);
      step();
      ended.swap(ended_);
    }
    for (auto& [pending, result] : ended) pending->complete(result, resume_here);
  }

  // With the lock held from here on.
  void add(CURL* easy, std::unique_ptr<Pending> pending, asio::cancellation_slot slot) {
    if (closed_ || multi_ == nullptr) {
      ended_.emplace_back(std::move(pending), CURLE_FAILED_INIT);
      return;
    }
    const std::uint64_t id = ++last_id_;
    if (slot.is_connected()) {
      // Left in place after the transfer ends: by then it finds nothing to cancel.
      slot.assign([weak = weak_from_this(), id](asio::cancellation_type) {
        if (auto self = weak.lock()) self->locked(false, [&] { self->cancel(id); });
      });
    }
    running_.push_back(Running{easy, std::move(pending), id});
    adding_ = true;
    kick_ = false;
    const CURLMcode added = curl_multi_add_handle(multi_, easy);
    adding_ = false;
    if (added != CURLM_OK) {
      finish(easy, CURLE_FAILED_INIT, false);
      return;
    }
    // curl asks for an immediate timer on every new handle; start it here
    // instead of a round trip through the timer.
    if (kick_) act(CURL_SOCKET_TIMEOUT, 0);
  }

  // Stops watching, ends what runs (as aborted) and closes the kept connections.
  void shut_down() {
    if (closed_) return;
    closed_ = true;
    timer_.cancel();
    for (auto& r : running_) {
      curl_multi_remove_handle(multi_, r.easy);
      ended_.emplace_back(std::move(r.pending), CURLE_ABORTED_BY_CALLBACK);
    }
    running_.clear();
    for (auto& [fd, watch] : watches_) (void)watch.descriptor->release();  // curl closes its own sockets
    watches_.clear();
    if (multi_ != nullptr) curl_multi_cleanup(std::exchange(multi_, nullptr));
  }

 private:
  struct Watch {
    std::unique_ptr<asio::posix::stream_descriptor> descriptor;
    std::uint64_t id = 0;  // tells a stale wait from one on a new socket with the same number
    int wanted = 0;        // CURL_POLL_IN, _OUT or _INOUT
    bool reading = false, writing = false;
  };
  struct Running {
    CURL* easy;
    std::unique_ptr<Pending> pending;
    std::uint64_t id;
  };

  static int on_socket(CURL*, curl_socket_t fd, int what, void* user, void*) {
    static_cast<Impl*>(user)->watch(fd, what);
    return 0;
  }

  static int on_timer(CURLM*, long ms, void* user) {
    static_cast<Impl*>(user)->set_timer(ms);
    return 0;
  }

  void cancel(std::uint64_t id) {
    auto it = std::find_if(running_.begin(), running_.end(), [id](const Running& r) { return r.id == id; });
    if (it != running_.end()) finish(it->easy, CURLE_ABORTED_BY_CALLBACK, true);
  }

  void watch(curl_socket_t fd, int what) {
    if (what == CURL_POLL_REMOVE) {
      // Before curl closes the socket: after that its number may already name another.
      if (auto it = watches_.find(fd); it != watches_.end()) {
        (void)it->second.descriptor->release();
        watches_.erase(it);
      }
      return;
    }
    auto [it, added] = watches_.try_emplace(fd);
    Watch& w = it->second;
    if (added) {
      w.descriptor = std::make_unique<asio::posix::stream_descriptor>(executor_, fd);
      w.id = ++last_id_;
    }
    w.wanted = what;
    arm(fd, w);
  }

  void arm(curl_socket_t fd, Watch& w) {
    if ((w.wanted & CURL_POLL_IN) != 0 && !w.reading) {
      w.reading = true;
      wait(fd, w, asio::posix::descriptor_base::wait_read, CURL_CSELECT_IN);
    }
    if ((w.wanted & CURL_POLL_OUT) != 0 && !w.writing) {
      w.writing = true;
      wait(fd, w, asio::posix::descriptor_base::wait_write, CURL_CSELECT_OUT);
    }
  }

  void wait(curl_socket_t fd, Watch& w, asio::posix::descriptor_base::wait_type type, int select) {
    w.descriptor->async_wait(type, [self = shared_from_this(), fd, id = w.id, select](boost::system::error_code ec) {
      self->locked(true, [&] { self->ready(fd, id, select, ec); });
    });
  }

  void ready(curl_socket_t fd, std::uint64_t id, int select, boost::system::error_code ec) {
    auto it = watches_.find(fd);
    if (closed_ || ec == asio::error::operation_aborted || it == watches_.end() || it->second.id != id) return;
    Watch& w = it->second;
    (select == CURL_CSELECT_IN ? w.reading : w.writing) = false;
    // A wait left over from before curl changed its mind is dropped.
    const int bit = select == CURL_CSELECT_IN ? CURL_POLL_IN : CURL_POLL_OUT;
    if ((w.wanted & bit) == 0) return;
    act(fd, ec ? CURL_CSELECT_ERR : select);
    if (auto again = watches_.find(fd); again != watches_.end() && again->second.id == id) arm(fd, again->second);
  }

  // curl's timer moves with every request; the Asio timer is only moved when
  // curl wants it earlier. Firing early just re-arms it, and a timer curl no
  // longer wants fires once for nothing, rather than each move posting a
  // cancelled wait.
  void set_timer(long ms) {
    if (ms < 0) {
      due_.reset();
      return;
    }
    if (ms == 0 && adding_) {
      kick_ = true;
      return;
    }
    due_ = Clock::now() + std::chrono::milliseconds(ms);
    if (!timer_armed_ || *due_ < armed_for_) arm_timer(*due_);
  }

  void arm_timer(Clock::time_point at) {
    timer_armed_ = true;
    armed_for_ = at;
    timer_.expires_at(at);
    timer_.async_wait([self = shared_from_this(), gen = ++timer_gen_](boost::system::error_code ec) {
      self->locked(true, [&] { self->timer_fired(gen, ec); });
    });
  }

  void timer_fired(std::uint64_t gen, boost::system::error_code ec) {
    if (closed_ || ec || gen != timer_gen_) return;
    timer_armed_ = false;
    if (!due_) return;
    if (*due_ > Clock::now()) {
      arm_timer(*due_);
      return;
    }
    due_.reset();  // curl reports its next one while it acts
    act(CURL_SOCKET_TIMEOUT, 0);
  }

  void act(curl_socket_t fd, int select) {
    int running = 0;
    curl_multi_socket_action(multi_, fd, select, &running);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi_, &left)) {
      if (m->msg == CURLMSG_DONE) finish(m->easy_handle, m->data.result, true);
    }
  }

  void finish(CURL* easy, CURLcode result, bool remove) {
    auto it = std::find_if(running_.begin(), running_.end(), [easy](const Running& r) { return r.easy == easy; });
    if (it == running_.end()) return;
    ended_.emplace_back(std::move(it->pending), result);
    running_.erase(it);
    if (remove) curl_multi_remove_handle(multi_, easy);
  }

  asio::any_io_executor executor_;
  std::mutex lock_;  // curl's multi is used by one thread at a time
  asio::steady_timer timer_;
  CURLM* multi_ = nullptr;
  std::unordered_map<curl_socket_t, Watch> watches_;
  std::vector<Running> running_;
  Ended ended_;                           // ended under the lock, resumed after it
  std::optional<Clock::time_point> due_;  // when curl wants to act next
  Clock::time_point armed_for_;
  std::uint64_t last_id_ = 0, timer_gen_ = 0;
  bool adding_ = false, kick_ = false, closed_ = false, timer_armed_ = false;
};

CurlMulti::CurlMulti(asio::any_io_executor executor) : impl_(std::make_shared<Impl>(std::move(executor))) {}

// The kept connections close here and now; the state itself goes once the
// waits still queued on the runtime have seen it closed.
CurlMulti::~CurlMulti() { shut_down(); }

asio::any_io_executor CurlMulti::executor() const { return impl_->executor(); }

namespace {

// Holds the shared multi of one execution context. Ending the context shuts
// the multi down before the context's own handlers go: transfers still under
// way let go of their callers, whose frames may hold the multi in turn.
class SharedMulti : public asio::execution_context::service {
 public:
  static asio::execution_context::id id;
  explicit SharedMulti(asio::execution_context& context) : service(context) {}

  std::shared_ptr<CurlMulti> get(const asio::any_io_executor& executor) {
    const std::lock_guard hold(m_);
    std::shared_ptr<CurlMulti> multi = multi_.lock();
    if (multi == nullptr) {
      multi = std::make_shared<CurlMulti>(executor);
      multi_ = multi;
    }
    return multi;
  }

 private:
  void shutdown() override {
    std::shared_ptr<CurlMulti> multi;
    {
      const std::lock_guard hold(m_);
      multi = multi_.lock();
    }
    if (multi != nullptr) multi->shut_down();
  }

  std::mutex m_;
  std::weak_ptr<CurlMulti> multi_;
};

asio::execution_context::id SharedMulti::id;

}  // namespace

std::shared_ptr<CurlMulti> CurlMulti::shared_on(const asio::any_io_executor& executor) {
  asio::execution_context& context = asio::query(executor, asio::execution::context);
  return asio::use_service<SharedMulti>(context).get(executor);
}

void CurlMulti::shut_down() {
  impl_->locked(false, [this] { impl_->shut_down(); });
}

// On the caller's thread: the request is on the wire before the caller
// suspends, with no hop through a queue.
void CurlMulti::start(CURL* easy, std::unique_ptr<Pending> pending, asio::cancellation_slot slot) {
  impl_->locked(false, [&] { impl_->add(easy, std::move(pending), slot); });
}

}  // namespace quorvane
