// A program's command table: entries that carry the command `word` they answer. Both programs find
// the entry of a request's command word the same way.
#pragma once

#include <span>
#include <string_view>

#include "platform/ascii_text.h"

namespace zelto {

// The first entry whose word equals `command` without regard to case (whole word); entries
// without a word are skipped. Null when no entry answers `command`.
template <typename Entry>
const Entry* FindCommand(std::span<const Entry> commands, std::string_view command) {
  for (const Entry& entry : commands) {
    if (entry.word != nullptr && EqualsIgnoreCase(command, entry.word)) return &entry;
  }
  return nullptr;
}

}  // namespace zelto
