#include "publisher/publisher_accounts.h"

#include <optional>
#include <string>

namespace zelto {

namespace {

// The hash an unknown name is checked against: the first account's (in name order) that is a
// hash at all, so that the check costs what a known name's costs.
std::optional<std::string> StandInHash(const config::ConfigKey& accounts) {
  for (const std::string& name : accounts.ValueNames()) {
    std::optional<std::string> hash = accounts.ReadText(name);
    if (hash && IsCheckableHash(*hash)) return hash;
  }
  return std::nullopt;
}

}  // namespace

bool IsPublisher(const config::ConfigStore& store, std::string_view user, std::string_view password,
                 PasswordCheck check) {
  std::optional<config::ConfigKey> accounts = store.OpenKey(kPublishersKey);
  if (!accounts) return false;
  std::optional<std::string> hash = user.empty() ? std::nullopt : accounts->ReadText(user);
  if (hash) return check(password, *hash);
  if (std::optional<std::string> standIn = StandInHash(*accounts)) {
    static_cast<void>(check(password, *standIn));
  }
  return false;
}

bool IsPublisher(std::string_view user, std::string_view password) {
  return IsPublisher(config::ConfigStore::Open(), user, password);
}

}  // namespace zelto
