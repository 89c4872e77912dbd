#pragma once
#include "lib/app_handle.h"
#include "lib/reply.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quorvane::host {

// One call of the page to a host facility, e.g. op "sql|select".
struct FacilityCall {
  std::string op;
  nlohmann::json args;
  AppHandle* app = nullptr;  // for events the facility emits (watchers, child output)
  std::string page;          // the calling page's id: per-page resources, dropped when it closes
};

// Accepts exactly one reply, from any thread.
using FacilityDone = std::function<void(Reply)>;
// Must not block the caller's thread for long: long work goes to a worker
// or the runtime, and `done` is called when it ends.
using FacilityHandler = std::function<void(FacilityCall call, FacilityDone done)>;

// Operations of the host facilities by "<facility>|<operation>". Filled once at
// start-up, read-only afterwards.
class FacilityRegistry {
 public:
  void add(std::string op, FacilityHandler handler) { handlers_[std::move(op)] = std::move(handler); }
  const FacilityHandler* find(const std::string& op) const {
    auto it = handlers_.find(op);
    return it == handlers_.end() ? nullptr : &it->second;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& [k, v] : handlers_) out.push_back(k);
    return out;
  }

 private:
  std::map<std::string, FacilityHandler> handlers_;
};

}  // namespace quorvane::host
