/*
 * Builds the settings by starting from the defaults in AdministratorSettings and overwriting those
 * for which the Administrator key holds a usable value. If the key is absent, the defaults are
 * returned untouched. Numbers pass through ReadNonNegative, switches through a local int, and the
 * origin text through a check of its characters.
 */
#include "cgi/administrator_settings.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace zelto {
namespace {

template <typename T>
void ReadNonNegative(const config::ConfigKey& key, std::string_view name, T& into) {
  // The value is read as 32 bits even for the 64-bit fields, so 2147483647 is the largest limit
  // that can be set.
  std::optional<std::int32_t> value = key.ReadInteger(name);
  if (value && *value >= 0) into = static_cast<T>(*value);
}

}  // namespace

AdministratorSettings ReadAdministratorSettings(const config::ConfigStore& store) {
  AdministratorSettings settings;
  std::optional<config::ConfigKey> key = store.OpenKey("Administrator");
  if (!key) return settings;
  ReadNonNegative(*key, "Request Body Limit", settings.requestBodyLimit);
  ReadNonNegative(*key, "Request Parameter Limit", settings.requestParameterLimit);
  ReadNonNegative(*key, "Publisher Body Limit", settings.publisherBodyLimit);
  ReadNonNegative(*key, "Query Timeout", settings.queryTimeoutSeconds);
  ReadNonNegative(*key, "Login Timeout", settings.loginTimeoutSeconds);
  // The local 0 decides the result when the value is missing or negative, so once the key exists
  // the default in the struct has no effect on this switch.
  int escape = 0;
  ReadNonNegative(*key, "Escape Database Values", escape);
  settings.escapeDatabaseValues = escape != 0;
  int writing = 0;
  ReadNonNegative(*key, "Writing SQL Tags", writing);
  settings.writingSqlTags = writing != 0;
  int unavailable = 0;
  ReadNonNegative(*key, "Unavailable Status", unavailable);
  settings.unavailableStatus = unavailable != 0;
  std::string origin = key->ReadText("Json Allow Origin").value_or("");
  // The value becomes a header line: nothing that could end it or start another.
  const bool control = std::any_of(origin.begin(), origin.end(), [](char c) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and would count
    // as control characters.
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  });
  if (!control) settings.jsonAllowOrigin = std::move(origin);
  ReadNonNegative(*key, "Requests Per Process", settings.requestsPerProcess);
  ReadNonNegative(*key, "Connection Idle Time", settings.connectionIdleSeconds);
  return settings;
}

AdministratorSettings ReadAdministratorSettings() {
  return ReadAdministratorSettings(config::ConfigStore::Open());
}

}  // namespace zelto
