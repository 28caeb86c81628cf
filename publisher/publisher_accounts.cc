/*
 * Looks the user up as a value name in the accounts section and checks the password against the
 * text found there. An empty user, a missing section and an unknown account give the same false as
 * a wrong password.
 */
#include "publisher/publisher_accounts.h"

#include <optional>
#include <string>

#include "publisher/password_hash.h"

namespace zelto {

bool IsPublisher(const config::ConfigStore& store, std::string_view user,
                 std::string_view password) {
  if (user.empty()) return false;
  std::optional<config::ConfigKey> accounts = store.OpenKey(kPublishersKey);
  if (!accounts) return false;
  std::optional<std::string> hash = accounts->ReadText(user);
  return hash && PasswordMatchesHash(password, *hash);
}

bool IsPublisher(std::string_view user, std::string_view password) {
  return IsPublisher(config::ConfigStore::Open(), user, password);
}

}  // namespace zelto
