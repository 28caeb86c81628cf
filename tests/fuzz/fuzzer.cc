// One libFuzzer target: ZELTO_FUZZ_ENTRY names the entry of tests/fuzz/fuzz_entries.h that this
// executable feeds.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return zelto::fuzz::ZELTO_FUZZ_ENTRY(data, size);
}
