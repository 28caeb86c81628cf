// The entry that the archive fuzzer and the corpus replay test share: reads arbitrary bytes as a
// project file, as a value-map file and as a run of tagged objects. Archive failures are expected
// results; anything else (a crash, a hang, another exception) is a fault.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelto {

// Returns 0 always; an exception other than CArchiveException propagates.
int FuzzArchiveBytes(const std::uint8_t* data, std::size_t size);

}  // namespace zelto
