/*
 * Decodes arrays, lists, byte runs and maps from an object archive, each stored as a count
 * followed by its elements. The count is first checked against the smallest size the elements
 * could take, then they are read in stored order. The descriptors at the end tie a class name to a
 * function that makes an empty object, which its readFrom then fills through these same helpers.
 */
#include "model/archive_collections.h"

#include "model/archive_reader.h"

namespace zelto {

// The smallest stored element of each layout, so that a count the remaining bytes cannot hold
// fails before anything is allocated: an object reference is at least a WORD, a string a BYTE.
namespace {
constexpr std::size_t kReferenceBytes = 2;
constexpr std::size_t kStringBytes = 1;
}  // namespace

std::vector<std::shared_ptr<ArchiveObject>> ReadObArray(ArchiveReader& archive,
                                                        const ArchiveClass* expected) {
  // A count of 1000 needs at least 2000 bytes left, so the reserve below cannot be driven by a
  // count far beyond the data.
  std::uint32_t count = archive.readCount(kReferenceBytes);
  std::vector<std::shared_ptr<ArchiveObject>> elements;
  elements.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) elements.push_back(archive.readObject(expected));
  return elements;
}

std::vector<std::string> ReadStringList(ArchiveReader& archive) {
  std::uint32_t count = archive.readCount(kStringBytes);
  std::vector<std::string> elements;
  elements.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) elements.push_back(archive.readString());
  return elements;
}

std::string ReadByteArray(ArchiveReader& archive) {
  std::uint32_t count = archive.readCount(1);
  return archive.readExactBytes(count);
}

std::map<std::string, std::shared_ptr<ArchiveObject>> ReadMapStringToOb(ArchiveReader& archive) {
  std::uint32_t count = archive.readCount(kStringBytes + kReferenceBytes);
  std::map<std::string, std::shared_ptr<ArchiveObject>> elements;
  for (std::uint32_t i = 0; i < count; ++i) {
    // The key is read in a statement of its own because an assignment evaluates its right side
    // first: reading it inside the brackets would take the value's bytes as the key. For the same
    // reason the key is moved from only after the value has been read.
    std::string key = archive.readString();
    elements[std::move(key)] = archive.readObject();
  }
  return elements;
}

std::map<std::string, std::string> ReadMapStringToString(ArchiveReader& archive) {
  std::uint32_t count = archive.readCount(2 * kStringBytes);
  std::map<std::string, std::string> elements;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::string key = archive.readString();
    elements[std::move(key)] = archive.readString();
  }
  return elements;
}

std::map<std::uint16_t, std::shared_ptr<ArchiveObject>> ReadMapWordToOb(ArchiveReader& archive) {
  // Two bytes for the WORD key and two for the smallest reference make 4 bytes a pair.
  std::uint32_t count = archive.readCount(2 + kReferenceBytes);
  std::map<std::uint16_t, std::shared_ptr<ArchiveObject>> elements;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint16_t key = archive.readWord();
    elements[key] = archive.readObject();
  }
  return elements;
}

namespace {
// Returns the base pointer type, so that one function signature fits the descriptor of each class
// below.
template <typename T>
std::shared_ptr<ArchiveObject> Create() {
  return std::make_shared<T>();
}
}  // namespace

const ArchiveClass CObArray::kArchiveClass{"CObArray", 0, nullptr, &Create<CObArray>};
// CStringList and CStringArray share one stored layout and one reader; they differ only in their
// descriptors.
const ArchiveClass CStringList::kArchiveClass{"CStringList", 0, nullptr, &Create<CStringList>};
const ArchiveClass CStringArray::kArchiveClass{"CStringArray", 0, nullptr, &Create<CStringArray>};
const ArchiveClass CByteArray::kArchiveClass{"CByteArray", 0, nullptr, &Create<CByteArray>};
const ArchiveClass CMapStringToOb::kArchiveClass{"CMapStringToOb", 0, nullptr,
                                                 &Create<CMapStringToOb>};
const ArchiveClass CMapStringToString::kArchiveClass{"CMapStringToString", 0, nullptr,
                                                     &Create<CMapStringToString>};
const ArchiveClass CMapWordToOb::kArchiveClass{"CMapWordToOb", 0, nullptr, &Create<CMapWordToOb>};

}  // namespace zelto
