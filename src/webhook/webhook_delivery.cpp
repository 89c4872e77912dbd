/*
 * Checks a posted job, draws its delivery id from OpenSSL's random generator and adds that id to
 * the record's JSON.
 */
#include "webhook/webhook_delivery.h"

#include <openssl/rand.h>

#include <cstdio>

namespace quorvane::webhook {

std::optional<std::string> unrecordable_reason(const WebhookPayload& p) {
  // No quantity and 0 both mean one piece; fewer than none is no job.
  if (p.quantity && *p.quantity < 0) return "quantity must not be negative: " + std::to_string(*p.quantity);
  return std::nullopt;
}

std::string new_delivery_id() {
  unsigned char b[16];
  if (RAND_bytes(b, sizeof b) != 1) return "";
  // The top four bits become the version and, in byte 8, the top two the variant: 0xff turns into
  // 0x4f here and 0xbf there.
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  // 32 hex digits, four hyphens and the final NUL.
  char text[37];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return text;
}

nlohmann::json delivery_json(const WebhookPayload& p, const std::string& delivery_id) {
  nlohmann::json out = webhook_payload_json(p);
  out["delivery_id"] = delivery_id;
  return out;
}

}  // namespace quorvane::webhook
