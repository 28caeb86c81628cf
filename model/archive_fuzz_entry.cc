/*
 * Runs three reads over the same bytes, each with its own ArchiveReader, so a failure in one
 * leaves neither position nor object map behind for the next.
 */
#include "model/archive_fuzz_entry.h"

#include <string_view>

#include "model/archive_reader.h"
#include "model/map_document.h"
#include "model/zelto_doc.h"

namespace zelto {

int FuzzArchiveBytes(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  try {
    ArchiveReader reader(bytes);
    CR7zeltoDoc project;
    project.readFrom(reader);
  } catch (const CArchiveException&) {
  }
  try {
    ArchiveReader reader(bytes);
    CMapDocument map;
    map.readFrom(reader);
  } catch (const CArchiveException&) {
  }
  try {
    // The loop ends because readObject either consumes at least a two-byte tag or throws.
    ArchiveReader reader(bytes);
    while (reader.remaining() > 0) reader.readObject();
  } catch (const CArchiveException&) {
  }
  return 0;
}

}  // namespace zelto
