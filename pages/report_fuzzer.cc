// libFuzzer target for report forms: a parameter line, a cookie line, then a report form (also
// taken as one tag).
#include <cstddef>
#include <cstdint>

#include "pages/report_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return zelto::FuzzReportFormBytes(data, size);
}
