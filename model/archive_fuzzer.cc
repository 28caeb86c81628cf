// libFuzzer target for the archive reader: project files, value-map files and tagged objects.
#include <cstddef>
#include <cstdint>

#include "model/archive_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return zelto::FuzzArchiveBytes(data, size);
}
