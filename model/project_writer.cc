/*
 * Serializes a project by running the shared field list over an in-memory archive.
 */
#include "model/project_writer.h"

namespace zelto {

std::string ProjectFileBytes(const CR7zeltoDoc& project) {
  ArchiveWriter writer;
  WriteFields(writer, project);
  return writer.bytes();
}

}  // namespace zelto
