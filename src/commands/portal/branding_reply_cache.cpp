/*
 * Keeps one finished reply beside the record it answers; both change under one lock, so they stay
 * a matching pair.
 */
#include "commands/portal/branding_reply_cache.h"

#include "commands/portal/branding.h"
#include "commands/portal/portal_http.h"

namespace quorvane::portal {

std::string BrandingReplyCache::reply_for(const PortalBrandingData& record) {
  std::shared_ptr<const std::string> kept;
  {
    std::lock_guard lk(m_);
    if (reply_ && record_ == record) kept = reply_;
  }
  if (kept) return *kept;  // copied outside the lock
  // Built without the lock, so threads that miss together may each build one; the last stored
  // stays.
  auto made = std::make_shared<const std::string>(portal_http_response("200 OK", branding_json(record)));
  {
    std::lock_guard lk(m_);
    record_ = record;
    reply_ = made;
  }
  return *made;
}

}  // namespace quorvane::portal
