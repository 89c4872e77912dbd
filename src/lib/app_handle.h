#pragma once
#include "lib/folders.h"

#include <nlohmann/json.hpp>

#include <string>

namespace quorvane {

// What the core may ask of the running application: push events to the page
// and find its folders. The host implements it; tests use a recording fake.
class AppHandle {
 public:
  virtual ~AppHandle() = default;

  // Delivers an event to the page. Returns false when it could not be handed
  // over (no page, or the transport is gone). Safe from any thread.
  virtual bool emit(const std::string& event, const nlohmann::json& payload) = 0;

  // True while some page has a listener for this event name.
  virtual bool has_listener(const std::string& event) const = 0;

  virtual const Folders& folders() const = 0;
};

}  // namespace quorvane
