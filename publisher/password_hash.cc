/*
 * Makes and checks password hashes through libcrypt's reentrant calls, each with its own zeroed
 * work area. A stored hash carries its method, cost and salt, so checking means hashing the
 * password again with that hash as the setting and comparing the two strings.
 */
#include "publisher/password_hash.h"

#include <crypt.h>

#include <cstring>
#include <memory>

namespace zelto {
namespace {

// Equal length and equal bytes, looking at every byte whatever the first difference.
bool EqualInConstantTime(std::string_view a, std::string_view b) {
  // The loop indexes both texts by the length of the first, so unequal lengths must leave here.
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

bool HoldsNul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace

bool IsCheckableHash(std::string_view hash) {
  return hash.starts_with("$y$") || hash.starts_with("$6$");
}

std::optional<std::string> HashPassword(std::string_view password) {
  // crypt_r reads a C string and would stop at the NUL, giving "ab\0c" the same hash as "ab".
  if (HoldsNul(password)) return std::nullopt;
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  // The null pointer lets libcrypt draw the random bytes itself, and the count 0 selects its
  // default cost.
  if (::crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, sizeof setting) == nullptr) {
    return std::nullopt;
  }
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  const std::string text(password);
  const char* hash = ::crypt_r(text.c_str(), setting, data.get());
  if (hash == nullptr || !std::string_view(hash).starts_with("$y$")) return std::nullopt;
  return std::string(hash);
}

bool PasswordMatchesHash(std::string_view password, std::string_view hash) {
  if (!IsCheckableHash(hash) || HoldsNul(password) || HoldsNul(hash)) return false;
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  const std::string text(password);
  const std::string setting(hash);
  const char* computed = ::crypt_r(text.c_str(), setting.c_str(), data.get());
  // libcrypt can report failure by a string starting with '*' instead of a null pointer.
  if (computed == nullptr || computed[0] == '*') return false;
  bool same = EqualInConstantTime(computed, hash);
  std::memset(data.get(), 0, sizeof(crypt_data));  // the key schedule does not outlive the check
  return same;
}

}  // namespace zelto
