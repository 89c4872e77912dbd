#pragma once
// The branding route's reply, kept with the record it was made from: while
// the record stays the same it is not serialised again for every request
// (a long style sheet made that the most expensive step of a request).
#include "lib/shared_state.h"

#include <memory>
#include <mutex>
#include <string>

namespace quorvane::portal {

class BrandingReplyCache {
 public:
  // The complete "200 OK" reply for `record`, made anew only when `record`
  // differs from the one the kept reply was made from. Usable from any thread.
  std::string reply_for(const PortalBrandingData& record);

 private:
  std::mutex m_;
  PortalBrandingData record_;
  std::shared_ptr<const std::string> reply_;  // none until the first request
};

}  // namespace quorvane::portal
