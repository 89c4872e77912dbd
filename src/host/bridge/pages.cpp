/*
 * Keeps the open pages, each with its sink and event listeners, and sends texts to them. One mutex
 * guards the state. Sinks and close observers are called only after it is released, on copies
 * taken under the lock, so they can call back into the table.
 */
#include "host/bridge/pages.h"

#include "host/bridge/message.h"

#include <vector>

namespace quorvane::host {

PageId PageTable::open(std::shared_ptr<PageSink> sink) {
  std::lock_guard lk(mutex_);
  // Ids count up and are not handed out again, so a late reply to a closed page cannot reach a
  // newer one.
  PageId id = next_page_++;
  pages_[id] = Page{std::move(sink), {}};
  return id;
}

void PageTable::close(PageId page) {
  std::vector<std::function<void(PageId)>> observers;
  {
    std::lock_guard lk(mutex_);
    // A second close of the same page finds nothing to erase and returns, so the observers run
    // once per page.
    if (pages_.erase(page) == 0) return;
    observers = close_observers_;
  }
  for (auto& observer : observers) observer(page);
}

void PageTable::on_close(std::function<void(PageId)> observer) {
  std::lock_guard lk(mutex_);
  close_observers_.push_back(std::move(observer));
}

bool PageTable::deliver(PageId page, std::string text) {
  std::shared_ptr<PageSink> sink;
  {
    std::lock_guard lk(mutex_);
    auto it = pages_.find(page);
    if (it == pages_.end()) return false;
    // The shared pointer keeps the sink alive for the call below even if the page is closed
    // meanwhile.
    sink = it->second.sink;
  }
  // Outside the lock: a sink may call back into the table.
  return sink->deliver(std::move(text));
}

std::uint64_t PageTable::listen(PageId page, const std::string& event) {
  std::lock_guard lk(mutex_);
  auto it = pages_.find(page);
  if (it == pages_.end()) return 0;
  std::uint64_t id = next_listener_++;
  // A page may listen to the same event several times; each entry has its own id, by which
  // unlisten() finds it.
  it->second.listeners.emplace(event, id);
  return id;
}

bool PageTable::unlisten(PageId page, const std::string& event, std::uint64_t id) {
  std::lock_guard lk(mutex_);
  auto it = pages_.find(page);
  if (it == pages_.end()) return false;
  auto [first, last] = it->second.listeners.equal_range(event);
  for (auto l = first; l != last; ++l) {
    if (l->second == id) {
      it->second.listeners.erase(l);
      return true;
    }
  }
  return false;
}

// The answer can be out of date as soon as the lock is released.
bool PageTable::has_listener(const std::string& event) const {
  std::lock_guard lk(mutex_);
  for (const auto& [id, page] : pages_) {
    if (page.listeners.count(event) > 0) return true;
  }
  return false;
}

std::vector<std::shared_ptr<PageSink>> PageTable::listening_sinks(const std::string& event) const {
  std::vector<std::shared_ptr<PageSink>> targets;
  std::lock_guard lk(mutex_);
  for (const auto& [id, page] : pages_) {
    // A page is added once however many listeners it has for the event, so it receives one text
    // per emit.
    if (page.listeners.count(event) > 0) targets.push_back(page.sink);
  }
  return targets;
}

std::size_t PageTable::emit(const std::string& event, const nlohmann::json& payload) {
  const auto targets = listening_sinks(event);
  if (targets.empty()) return 0;
  // The text is built once and shared by all targets, and not at all when nobody listens.
  const std::string text = event_text(event, payload);
  std::size_t delivered = 0;
  for (const auto& sink : targets) {
    // Counts just the sinks that report success, so the result can be lower than the number of
    // listening pages.
    if (sink->deliver(text)) ++delivered;
  }
  return delivered;
}

bool PageTable::emit_to_one(const std::string& event, const nlohmann::json& payload) {
  const auto targets = listening_sinks(event);
  if (targets.empty()) return false;
  const std::string text = event_text(event, payload);
  // Stops at the first sink that takes the text; one that fails passes the turn to the next page.
  for (const auto& sink : targets) {
    if (sink->deliver(text)) return true;
  }
  return false;
}

std::size_t PageTable::open_pages() const {
  std::lock_guard lk(mutex_);
  return pages_.size();
}

}  // namespace quorvane::host
