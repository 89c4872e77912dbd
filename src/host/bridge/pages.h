#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorvane::host {

using PageId = std::uint64_t;

// Where one page's outgoing messages go. The transport decides the thread the
// text reaches the page on (the window: the GTK main thread).
class PageSink {
 public:
  virtual ~PageSink() = default;
  // Hands `text` to the page; false when the page is gone.
  virtual bool deliver(std::string text) = 0;
};

// The open pages and their event listeners. Safe from any thread.
class PageTable {
 public:
  PageId open(std::shared_ptr<PageSink> sink);
  // Forgets the page and its listeners; later deliveries to it are dropped.
  // Then tells every close observer, on the caller's thread.
  void close(PageId page);

  // Called with each page that closes (reload, closed window, dropped
  // socket), so what a page holds in the host ends with it. Register at
  // start-up, before pages open.
  void on_close(std::function<void(PageId)> observer);

  // Sends one message to one page; false (dropped) when the page is closed.
  bool deliver(PageId page, std::string text);

  // Adds a listener of `event` for `page`; returns its id (unique per table).
  std::uint64_t listen(PageId page, const std::string& event);
  // Removes that listener; false when it was not there.
  bool unlisten(PageId page, const std::string& event, std::uint64_t id);
  bool has_listener(const std::string& event) const;

  // Sends {"event","payload"} to every page that listens to `event`; returns
  // the number of pages that took it.
  std::size_t emit(const std::string& event, const nlohmann::json& payload);
  // Sends it to one listening page only, trying the next when a page is gone;
  // false when none took it.
  bool emit_to_one(const std::string& event, const nlohmann::json& payload);

  std::size_t open_pages() const;

 private:
  struct Page {
    std::shared_ptr<PageSink> sink;
    std::multimap<std::string, std::uint64_t> listeners;
  };
  std::vector<std::shared_ptr<PageSink>> listening_sinks(const std::string& event) const;

  mutable std::mutex mutex_;
  std::map<PageId, Page> pages_;
  std::vector<std::function<void(PageId)>> close_observers_;
  PageId next_page_ = 1;
  std::uint64_t next_listener_ = 1;
};

}  // namespace quorvane::host
