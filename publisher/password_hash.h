// Publisher account passwords as crypt(3) hashes made and checked by libcrypt. New hashes are
// yescrypt ("$y$..."); yescrypt and SHA-512 ("$6$...") hashes are accepted when checking.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zelto {

// A new yescrypt hash of `password` with a fresh random salt, or nothing if libcrypt fails.
std::optional<std::string> HashPassword(std::string_view password);

// True if `hash` has the form of a hash that PasswordMatchesHash checks (yescrypt or SHA-512).
bool IsCheckableHash(std::string_view hash);

// True if `hash` is a yescrypt or SHA-512 crypt string and hashing `password` with it gives the
// same string (compared in time that does not depend on where they differ).
bool PasswordMatchesHash(std::string_view password, std::string_view hash);

}  // namespace zelto
