// The entry that the template fuzzer and its corpus replay test share. The input's first line is
// a request's parameter string (as after "Template&"); the rest is a template file. The template
// is rendered with those parameters, and the same rest is also handled as the text of one tag.
// No project directory is configured, so no project loads and no database is reached: the
// scanner, the substitution, the tag parsers and the error reporting are what run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelto {

// Returns 0 always; a crash, a hang or an escaping exception is a fault.
int FuzzTemplateBytes(const std::uint8_t* data, std::size_t size);

}  // namespace zelto
