// UTF-8 for the answers that declare it (the JSON and CSV answers): a text is checked byte by byte
// against the UTF-8 rules (shortest forms only, no surrogates, nothing above U+10FFFF), text of
// another code page is converted through the C library's iconv, and what is neither is repaired
// by putting U+FFFD in place of each byte that starts no valid sequence. No answer carries broken
// UTF-8 whatever the database or the request holds.
#pragma once

#include <string>
#include <string_view>

namespace zelto {

// True when every byte of `text` belongs to a valid UTF-8 sequence.
bool IsValidUtf8(std::string_view text);

// `text` with every byte that starts no valid UTF-8 sequence replaced by U+FFFD ("\xEF\xBF\xBD");
// valid text comes back unchanged.
std::string RepairUtf8(std::string_view text);

// Texts from a database whose data source declares a code page, made UTF-8: converted from that
// code page when it is one iconv knows and not UTF-8 itself (the names MySQL and MariaDB use are
// understood: "latin1" is Windows-1252 there, "utf8mb4" and "utf8mb3" are UTF-8); otherwise, and
// for any byte the code page does not define, repaired as RepairUtf8 does. An empty code page
// declares nothing. The converter is opened once for all the texts of an answer.
class DatabaseTextDecoder {
 public:
  explicit DatabaseTextDecoder(std::string_view codePage);
  ~DatabaseTextDecoder();
  DatabaseTextDecoder(const DatabaseTextDecoder&) = delete;
  DatabaseTextDecoder& operator=(const DatabaseTextDecoder&) = delete;

  // True when the declared code page is one that texts are converted from.
  bool converting() const { return converter_ != nullptr; }
  std::string ToUtf8(std::string_view text) const;

 private:
  void* converter_ = nullptr;  // the iconv descriptor, or null
};

}  // namespace zelto
