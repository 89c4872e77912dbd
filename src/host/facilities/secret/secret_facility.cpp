// Named secrets in the per-user secret store (Secret Service over D-Bus),
// filed under the application's identifier. Values never appear in errors.
#include "host/facilities/facility_parts.h"
#include "host/facilities/support/facility_support.h"

#include <libsecret/secret.h>

namespace quorvane::host {
namespace {

// The static is built once, on first use, and the returned pointer stays valid for the life of the
// process. The null-named entry ends the attribute list.
const SecretSchema* schema() {
  static const SecretSchema s = {kAppIdentifier,
                                 SECRET_SCHEMA_NONE,
                                 {{"name", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}}};
  return &s;
}

std::string secret_name(const FacilityCall& c) {
  std::string name = arg_text(c.args, "name");
  // size() counts bytes, so 128 two-byte letters already fill the limit.
  if (name.empty() || name.size() > 256) throw FacilityError("secret name must be 1 to 256 characters");
  return name;
}

// Takes ownership of error: the message is copied into text before the error is freed, so callers
// must not touch it afterwards. A null error gets a general text.
[[noreturn]] void fail(const char* what, const std::string& name, GError* error) {
  std::string text = std::string("failed to ") + what + " secret " + name + ": " +
                     (error != nullptr ? error->message : "the secret store did not answer");
  if (error != nullptr) g_error_free(error);
  throw FacilityError(text);
}

}  // namespace

void register_secret_facility(FacilityRegistry& registry, const HostEnv& env) {
  using nlohmann::ordered_json;
  registry.add("secret|get", blocking_handler(env.runtime, [](const FacilityCall& c) -> ordered_json {
                 auto name = secret_name(c);
                 GError* error = nullptr;
                 // The final nullptr ends the variadic attribute list; without it the library
                 // would read past the arguments.
                 gchar* value = secret_password_lookup_sync(schema(), nullptr, &error, "name", name.c_str(), nullptr);
                 if (error != nullptr) fail("read", name, error);
                 // No value and no error means no secret has that name, which the page sees as
                 // null. The error has to be tested first to tell the two apart.
                 if (value == nullptr) return nullptr;
                 ordered_json out = std::string(value);
                 // Frees the library's buffer once the value has been copied; this call also wipes
                 // it, which plain g_free does not.
                 secret_password_free(value);
                 return out;
               }));
  registry.add("secret|set", blocking_handler(env.runtime, [](const FacilityCall& c) -> ordered_json {
                 auto name = secret_name(c);
                 auto value = arg_text(c.args, "value");
                 std::string label = std::string("Quorvane: ") + name;
                 GError* error = nullptr;
                 // Storing under an existing name replaces that secret, since the name is the
                 // attribute items are matched by.
                 gboolean ok =
                     secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(),
                                                nullptr, &error, "name", name.c_str(), nullptr);
                 if (!ok || error != nullptr) fail("store", name, error);
                 return nullptr;
               }));
  registry.add("secret|delete", blocking_handler(env.runtime, [](const FacilityCall& c) -> ordered_json {
                 auto name = secret_name(c);
                 GError* error = nullptr;
                 gboolean removed =
                     secret_password_clear_sync(schema(), nullptr, &error, "name", name.c_str(), nullptr);
                 if (error != nullptr) fail("delete", name, error);
                 // False means nothing matched, which is not an error. The cast matters: gboolean
                 // is an int and would reach the page as a number.
                 return static_cast<bool>(removed);
               }));
}

}  // namespace quorvane::host
