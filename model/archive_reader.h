// Reads the little-endian object archive of project and value-map files. The reader works over the
// whole file held in memory and checks every length and count against the bytes that are left, so
// a short or hostile file fails at once with end of file instead of allocating what it announces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/archive_object.h"

namespace zelto {

class ArchiveReader {
 public:
  // The bytes must outlive the reader.
  explicit ArchiveReader(std::string_view bytes);

  std::uint8_t readByte();
  std::uint16_t readWord();
  std::uint32_t readDword();
  std::int32_t readLong();
  double readDouble();

  // A length-prefixed string; the wide form (UTF-16LE) is converted to UTF-8.
  std::string readString();

  // A collection count: a WORD, or 0xFFFF and a DWORD. The count is checked against the bytes that
  // are left, taking `minimumElementBytes` per element, so a count the file cannot hold fails with
  // end of file before the caller loops or allocates.
  std::uint32_t readCount(std::size_t minimumElementBytes = 1);

  // Up to `count` raw bytes; returns how many were read.
  std::size_t readBytes(void* destination, std::size_t count);

  // Exactly `count` raw bytes, or end of file.
  std::string readExactBytes(std::size_t count);

  // An object reference: a new object of a registered class (created, given its map index and read
  // by its readFrom), an earlier object, or null. With an expected class, any other class fails
  // with bad class.
  std::shared_ptr<ArchiveObject> readObject(const ArchiveClass* expected = nullptr);

  // A reference whose object must be of class T (or derive from it); null stays null.
  template <typename T>
  std::shared_ptr<T> readObjectOf() {
    return std::static_pointer_cast<T>(readObject(&T::kArchiveClass));
  }

  // The class of a new object that follows, decoded from its tag. A back-reference or a null tag
  // found here fails with bad index.
  const ArchiveClass& readClassTag(const ArchiveClass* expected = nullptr);

  std::size_t remaining() const { return bytes_.size() - position_; }
  std::size_t position() const { return position_; }

  // Depth guard for objects nested inside objects; a file that nests deeper than this fails.
  static constexpr int kMaxObjectDepth = 32;

 private:
  void require(std::size_t count);
  // Decodes a tag; returns the class for a new object, or null with `objectIndex` set for a
  // reference to an earlier object.
  const ArchiveClass* decodeTag(const ArchiveClass* expected, std::uint32_t& objectIndex);

  std::string_view bytes_;
  std::size_t position_ = 0;
  int depth_ = 0;
  // Index 0 is the null pointer; then classes and objects in order of first occurrence.
  struct MapEntry {
    const ArchiveClass* cls = nullptr;      // set for a class entry
    std::shared_ptr<ArchiveObject> object;  // set for an object entry
    bool reading = false;                   // the object's fields are being read
  };
  std::vector<MapEntry> map_;
};

}  // namespace zelto
