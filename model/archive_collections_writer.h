// Writers of the generic collection layouts: the mirror of the Read* helpers in
// model/archive_collections.h.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/archive_object.h"
#include "model/archive_writer.h"

namespace zelto {

// Writes the fields of one object that follows its tag.
using ObjectFieldWriter = std::function<void(ArchiveWriter&, const ArchiveObject&)>;

// Count, then one object reference per element; `writeFields` writes a new object's fields.
void WriteObArray(ArchiveWriter& writer,
                  const std::vector<std::shared_ptr<ArchiveObject>>& elements,
                  const ObjectFieldWriter& writeFields);
// Count, then the strings.
void WriteStringList(ArchiveWriter& writer, const std::vector<std::string>& elements);
// Count, then the raw bytes.
void WriteByteArray(ArchiveWriter& writer, std::string_view bytes);
void WriteMapStringToString(ArchiveWriter& writer,
                            const std::map<std::string, std::string>& elements);
void WriteMapStringToOb(ArchiveWriter& writer,
                        const std::map<std::string, std::shared_ptr<ArchiveObject>>& elements,
                        const ObjectFieldWriter& writeFields);
void WriteMapWordToOb(ArchiveWriter& writer,
                      const std::map<std::uint16_t, std::shared_ptr<ArchiveObject>>& elements,
                      const ObjectFieldWriter& writeFields);

}  // namespace zelto
