/*
 * Writes each collection as its element count followed by the elements in iteration order, with a
 * map's key directly before its value. Strings and bytes go straight to the ArchiveWriter, while
 * object elements all pass through one helper that pairs the object with the caller's field
 * writer.
 */
#include "model/archive_collections_writer.h"

namespace zelto {

namespace {

// The lambda holds references to the object and to writeFields, so writeObject has to run it
// before returning. It also dereferences the object, so it must not be run for a null element.
void WriteReference(ArchiveWriter& writer, const std::shared_ptr<ArchiveObject>& object,
                    const ObjectFieldWriter& writeFields) {
  writer.writeObject(object.get(), [&](ArchiveWriter& w) { writeFields(w, *object); });
}

}  // namespace

void WriteObArray(ArchiveWriter& writer,
                  const std::vector<std::shared_ptr<ArchiveObject>>& elements,
                  const ObjectFieldWriter& writeFields) {
  writer.writeCount(static_cast<std::uint32_t>(elements.size()));
  for (const auto& element : elements) WriteReference(writer, element, writeFields);
}

void WriteStringList(ArchiveWriter& writer, const std::vector<std::string>& elements) {
  writer.writeCount(static_cast<std::uint32_t>(elements.size()));
  for (const auto& element : elements) writer.writeString(element);
}

void WriteByteArray(ArchiveWriter& writer, std::string_view bytes) {
  writer.writeCount(static_cast<std::uint32_t>(bytes.size()));
  // The bytes follow without a terminator, so zero bytes inside them are kept and the count alone
  // marks the end.
  writer.writeBytes(bytes);
}

void WriteMapStringToString(ArchiveWriter& writer,
                            const std::map<std::string, std::string>& elements) {
  writer.writeCount(static_cast<std::uint32_t>(elements.size()));
  // std::map iterates in ascending key order, so equal maps give the same sequence of pairs
  // however they were filled.
  for (const auto& [key, value] : elements) {
    writer.writeString(key);
    writer.writeString(value);
  }
}

void WriteMapStringToOb(ArchiveWriter& writer,
                        const std::map<std::string, std::shared_ptr<ArchiveObject>>& elements,
                        const ObjectFieldWriter& writeFields) {
  writer.writeCount(static_cast<std::uint32_t>(elements.size()));
  for (const auto& [key, value] : elements) {
    writer.writeString(key);
    WriteReference(writer, value, writeFields);
  }
}

void WriteMapWordToOb(ArchiveWriter& writer,
                      const std::map<std::uint16_t, std::shared_ptr<ArchiveObject>>& elements,
                      const ObjectFieldWriter& writeFields) {
  writer.writeCount(static_cast<std::uint32_t>(elements.size()));
  for (const auto& [key, value] : elements) {
    // The key takes exactly one WORD, matching the map's 16-bit key type, so no key is cut short.
    writer.writeWord(key);
    WriteReference(writer, value, writeFields);
  }
}

}  // namespace zelto
