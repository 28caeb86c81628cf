// Writes the object archive, the mirror of ArchiveReader: primitives little-endian, strings in
// their shortest form, counts, class tags and back-references. ZeltoSrv never writes archives; the
// designer tools and the tests do.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "model/archive_object.h"

namespace zelto {

class ArchiveWriter {
 public:
  void writeByte(std::uint8_t value);
  void writeWord(std::uint16_t value);
  void writeDword(std::uint32_t value);
  void writeLong(std::int32_t value);
  void writeDouble(double value);
  void writeString(std::string_view text);      // shortest narrow form
  void writeWideString(std::string_view utf8);  // the wide form, as older tools wrote it
  void writeCount(std::uint32_t count);
  void writeBytes(std::string_view bytes);

  // Writes an object reference: WORD 0 for null, a back-reference for an object already written,
  // else the class tag (name the first time, index after) followed by the fields that
  // `writeFields` writes.
  void writeObject(const ArchiveObject* object,
                   const std::function<void(ArchiveWriter&)>& writeFields);

  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
  std::uint32_t nextIndex_ = 1;
  std::map<const ArchiveClass*, std::uint32_t> classIndex_;
  std::map<const ArchiveObject*, std::uint32_t> objectIndex_;
};

}  // namespace zelto
