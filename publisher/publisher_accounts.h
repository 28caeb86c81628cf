// The accounts that may publish on this server: section [Publishers] of the configuration file,
// one line per account, `NAME = HASH` with HASH a crypt(3) string (written by zelto-account).
// Account names compare without regard to case, as every value name of the store. There is no
// built-in account: with none configured nobody may publish.
#pragma once

#include <string_view>

#include "platform/config_store.h"

namespace zelto {

// The key of the store that holds the accounts.
inline constexpr std::string_view kPublishersKey = "Publishers";

// True if `user` names an account of `store` and `password` matches its hash.
bool IsPublisher(const config::ConfigStore& store, std::string_view user,
                 std::string_view password);

// The same against the configuration store of this request (ZELTO_CONFIG or the default file).
bool IsPublisher(std::string_view user, std::string_view password);

}  // namespace zelto
