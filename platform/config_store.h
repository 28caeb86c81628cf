// The configuration store: a read-only hierarchy of keys holding named values, kept in one INI
// file. The file is `ZELTO_CONFIG` if that variable is set, else /etc/zelto/zelto.conf. Each
// `[section]` is a key path below the root key `kRootKeyPath`, written with backslashes
// (`[Directories\127.0.0.1]`, `[Administrator]`, `[Installation]`); each `name = value` line is a
// named value of that key. Lines starting with `;` or `#` are comments, blanks around names,
// values and section names are dropped, and key paths and value names compare without regard to
// case (ASCII). A missing or unreadable file is a store without keys.
//
// Text values follow the 300-byte buffer rule of the store's readers: a value of 300 bytes or
// more does not fit and is reported as missing, so the caller's default stays in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelto::config {

// The key below which every key path of the store lies.
inline constexpr std::string_view kRootKeyPath =
    "SOFTWARE\\Tamb\\Zelto Web Database Publisher\\Zelto Server";
inline constexpr std::string_view kDefaultConfigPath = "/etc/zelto/zelto.conf";
// Size of the buffer a text value is read into, terminator included.
inline constexpr std::size_t kTextBufferSize = 300;

// One open key: a snapshot of its named values.
class ConfigKey {
 public:
  // The text value, or nothing if it is missing or 300 bytes long or longer.
  std::optional<std::string> ReadText(std::string_view valueName) const;
  // The value as a decimal 32-bit integer (optional sign, digits, nothing else), or nothing if it
  // is missing, not a decimal number, or outside the 32-bit range.
  std::optional<std::int32_t> ReadInteger(std::string_view valueName) const;
  // The names of the key's values, lower-cased, in name order.
  std::vector<std::string> ValueNames() const;

 private:
  friend struct ConfigKeyAccess;
  std::map<std::string, std::string> values_;  // lower-cased name -> value
};

class ConfigStore {
 public:
  // The store of the file named by `ZELTO_CONFIG` (read through the CGI environment layer), or of
  // the default path. Reads the file afresh on every call.
  static ConfigStore Open();
  // The store of one file; a missing or unreadable file gives a store without keys.
  static ConfigStore FromFile(std::string_view path);
  // The store described by INI text (the file's contents).
  static ConfigStore FromText(std::string_view text);

  // The key at `pathBelowRoot` (for example "Directories\\127.0.0.1"), or nothing if the store
  // has no such key.
  std::optional<ConfigKey> OpenKey(std::string_view pathBelowRoot) const;

  // Number of keys in the store.
  std::size_t KeyCount() const { return keys_.size(); }

 private:
  std::map<std::string, ConfigKey> keys_;  // lower-cased key path -> key
};

}  // namespace zelto::config
