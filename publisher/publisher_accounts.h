// The accounts that may publish on this server: section [Publishers] of the configuration file,
// one line per account, `NAME = HASH` with HASH a crypt(3) string (written by zelto-account).
// Account names compare without regard to case, as every value name of the store. There is no
// built-in account: with none configured nobody may publish.
#pragma once

#include <string_view>

#include "platform/config_store.h"
#include "publisher/password_hash.h"

namespace zelto {

// The key of the store that holds the accounts.
inline constexpr std::string_view kPublishersKey = "Publishers";

// How a password is checked against a hash (PasswordMatchesHash; tests watch it).
using PasswordCheck = bool (*)(std::string_view password, std::string_view hash);

// True if `user` names an account of `store` and `password` matches its hash. A name that names
// no account (an empty one among them) costs one check against another account's hash all the
// same, so that the time of the answer does not tell which names exist.
bool IsPublisher(const config::ConfigStore& store, std::string_view user, std::string_view password,
                 PasswordCheck check = &PasswordMatchesHash);

// The same against the configuration store of this request (ZELTO_CONFIG or the default file).
bool IsPublisher(std::string_view user, std::string_view password);

}  // namespace zelto
