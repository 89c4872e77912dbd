/*
 * Passes the core's events on to the page table and checks command URLs against the scopes active
 * at that moment.
 */
#pragma once
#include "host/acl/command_scopes.h"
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
  bool emit_to_one(const std::string& event, const nlohmann::json& payload) override {
    return pages_.emit_to_one(event, payload);
  }
  bool has_listener(const std::string& event) const override { return pages_.has_listener(event); }
  const Folders& folders() const override { return folders_; }
  std::optional<std::string> check_command_url(std::string_view command, std::string_view url) const override {
    // Fetched on each call, and the shared pointer keeps the scopes alive until the check is done,
    // even if others are set meanwhile.
    auto scopes = active_scopes();
    if (!scopes) return std::string(command) + ": the host's scopes are not set up";
    // The qualifier is needed: unqualified, the name would find this member function instead of
    // the free one.
    return host::check_command_url(*scopes, command, url);
  }

 private:
  Folders folders_;
  PageTable& pages_;
};

}  // namespace quorvane::host
