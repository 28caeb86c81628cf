// libFuzzer target for templates: a parameter line, then a template file (also taken as one tag).
#include <cstddef>
#include <cstdint>

#include "pages/template_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return zelto::FuzzTemplateBytes(data, size);
}
