#pragma once
#include "lib/folders.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

// What the core may ask of the running application: push events to the page
// and find its folders. The host implements it; tests use a recording fake.
class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // Delivers an event to the page. Returns false when it could not be handed
  // over (no page, or the transport is gone). Safe from any thread.
  virtual bool emit(const std::string& event, const nlohmann::json& payload) = 0;

  // Delivers an event for work that must be done once: to one page that
  // listens for it where the handle can tell pages apart, else as `emit`
  // does. Safe from any thread.
  virtual bool emit_to_one(const std::string& event, const nlohmann::json& payload) { return emit(event, payload); }

  // True while some page has a listener for this event name.
  virtual bool has_listener(const std::string& event) const = 0;

  virtual const Folders& folders() const = 0;

  // Whether the core command `command` may contact `url` (the first address
  // and every redirect it would follow): the refusal text, or nullopt. The
  // host answers from its scopes; without a host (the core's own tests)
  // everything is admitted.
  virtual std::optional<std::string> check_command_url(std::string_view command, std::string_view url) const {
    (void)command;
    (void)url;
    return std::nullopt;
  }
};

}  // namespace quorvane
