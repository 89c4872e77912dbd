#pragma once
#include "host/bridge/pages.h"
#include "lib/app_handle.h"

namespace quorvane::host {

// The application handle the core and the facilities hold: events go to the
// pages that listen for them.
class HostApp : public AppHandle {
 public:
  HostApp(Folders folders, PageTable& pages) : folders_(std::move(folders)), pages_(pages) {}

  bool emit(const std::string& event, const nlohmann::json& payload) override {
    return pages_.emit(event, payload) > 0;
  }
  bool has_listener(const std::string& event) const override { return pages_.has_listener(event); }
  const Folders& folders() const override { return folders_; }

 private:
  Folders folders_;
  PageTable& pages_;
};

}  // namespace quorvane::host
