/*
 * Turns a block of bytes into primitives, strings and a graph of shared objects. The primitive
 * reads check the bytes left before they move position_, and strings, counts and tags are built on
 * them. An object read decodes a tag, creates the object, enters it in map_ and hands control to
 * its readFrom, which may call readObject again for nested objects. Classes and objects share one
 * numbering in map_, so entries must be added in the order they occur in the bytes, or later
 * indices would point to the wrong entry.
 */
#include "model/archive_reader.h"

#include <cstring>
#include <utility>

namespace zelto {

namespace {

constexpr std::uint32_t kBigClassBit = 0x80000000u;
constexpr std::uint16_t kNewClassTag = 0xFFFF;
constexpr std::uint16_t kBigIndexTag = 0x7FFF;
constexpr std::uint16_t kWideMarker = 0xFFFE;
constexpr std::size_t kMaxClassNameLength = 63;

// Nothing is checked here: the caller must pass a code point up to 0x10FFFF that is no surrogate.
// U+20AC takes the three-byte branch and gives E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// UTF-16LE to UTF-8. A surrogate without its partner becomes U+FFFD.
std::string Utf16LeToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  const std::size_t units = bytes.size() / 2;
  auto unit = [&](std::size_t i) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                      (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  };
  for (std::size_t i = 0; i < units; ++i) {
    std::uint16_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
      std::uint16_t next = unit(i + 1);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        // The extra ++i keeps the low half from being decoded again as a lone surrogate.
        AppendUtf8(out,
                   0x10000 + ((static_cast<std::uint32_t>(u) - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

// Keeps the nesting depth of objects being read; restores it however the read ends.
class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

}  // namespace

ArchiveReader::ArchiveReader(std::string_view bytes) : bytes_(bytes) {
  map_.emplace_back();  // index 0: the null pointer
}

void ArchiveReader::require(std::size_t count) {
  // Comparing with the bytes left, instead of adding count to position_, cannot overflow for a
  // huge count. position_ never passes the end, which keeps remaining() from wrapping.
  if (count > remaining()) {
    throw CArchiveException(ArchiveCause::kEndOfFile, "needs " + std::to_string(count) +
                                                          " bytes at offset " +
                                                          std::to_string(position_) + ", " +
                                                          std::to_string(remaining()) + " left");
  }
}

std::uint8_t ArchiveReader::readByte() {
  require(1);
  return static_cast<std::uint8_t>(bytes_[position_++]);
}

std::uint16_t ArchiveReader::readWord() {
  require(2);
  auto b = reinterpret_cast<const unsigned char*>(bytes_.data() + position_);
  position_ += 2;
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}

std::uint32_t ArchiveReader::readDword() {
  require(4);
  auto b = reinterpret_cast<const unsigned char*>(bytes_.data() + position_);
  position_ += 4;
  // The bytes are widened before the shift because b[3] << 24 as an int would overflow for values
  // of 0x80 and up.
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

std::int32_t ArchiveReader::readLong() { return static_cast<std::int32_t>(readDword()); }

double ArchiveReader::readDouble() {
  require(8);
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) {
    // Shifting the bytes into an integer makes the result independent of the host's byte order;
    // the bit pattern then goes into the double unchanged.
    bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes_[position_ + i]))
            << (8 * i);
  }
  position_ += 8;
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string ArchiveReader::readString() {
  bool wide = false;
  std::uint32_t length = 0;
  // A length below 0xFF is one byte; otherwise 0xFF is followed by a WORD, and a WORD of 0xFFFF by
  // a DWORD. The marker 0xFFFE sends the loop round again: FF FE FF 02 means two UTF-16 units,
  // with 02 read on the second pass. Each pass uses up bytes, so a run of markers ends in end of
  // file at the latest.
  for (;;) {
    std::uint8_t n = readByte();
    if (n < 0xFF) {
      length = n;
      break;
    }
    std::uint16_t w = readWord();
    if (w == kWideMarker) {
      wide = true;  // the real length follows in the same forms
      continue;
    }
    length = (w < 0xFFFF) ? w : readDword();
    break;
  }
  if (!wide) return readExactBytes(length);
  std::size_t byteCount = static_cast<std::size_t>(length) * 2;
  require(byteCount);
  std::string_view units = bytes_.substr(position_, byteCount);
  position_ += byteCount;
  return Utf16LeToUtf8(units);
}

std::uint32_t ArchiveReader::readCount(std::size_t minimumElementBytes) {
  std::uint32_t count = readWord();
  if (count == 0xFFFF) count = readDword();
  // Dividing the bytes left avoids the overflow that count * minimumElementBytes could have. With
  // 14 bytes left and a minimum of 4, a count of 3 passes and 4 fails. A minimum of 0 turns the
  // check off.
  if (minimumElementBytes > 0 && count > remaining() / minimumElementBytes) {
    throw CArchiveException(ArchiveCause::kEndOfFile,
                            "count " + std::to_string(count) + " at offset " +
                                std::to_string(position_) + " exceeds the " +
                                std::to_string(remaining()) + " bytes left");
  }
  return count;
}

std::size_t ArchiveReader::readBytes(void* destination, std::size_t count) {
  std::size_t n = count < remaining() ? count : remaining();
  if (n > 0) std::memcpy(destination, bytes_.data() + position_, n);
  position_ += n;
  return n;
}

std::string ArchiveReader::readExactBytes(std::size_t count) {
  require(count);
  std::string out(bytes_.substr(position_, count));
  position_ += count;
  return out;
}

const ArchiveClass* ArchiveReader::decodeTag(const ArchiveClass* expected,
                                             std::uint32_t& objectIndex) {
  const std::size_t tagOffset = position_;
  std::uint16_t w = readWord();
  std::uint32_t t;
  if (w == kBigIndexTag) {
    t = readDword();
  } else {
    // Moves the class bit of a short tag from bit 15 to bit 31, so that both forms can be tested
    // alike from here on: 0x8001 becomes 0x80000001, class index 1, and 0x0002 stays object index
    // 2.
    t = (w & 0x7FFFu) | ((w & 0x8000u) ? kBigClassBit : 0u);
  }
  auto where = [&] { return " (tag at offset " + std::to_string(tagOffset) + ")"; };

  if ((t & kBigClassBit) == 0) {
    if (t >= map_.size()) {
      throw CArchiveException(ArchiveCause::kBadIndex,
                              "object index " + std::to_string(t) + " not yet assigned" + where());
    }
    // Must come before the class check below: a class entry has no object, so map_[t].object would
    // be null there.
    if (t != 0 && map_[t].cls != nullptr) {
      throw CArchiveException(
          ArchiveCause::kBadIndex,
          "index " + std::to_string(t) + " names a class, not an object" + where());
    }
    if (t != 0 && map_[t].reading) {
      // A reference to an object whose fields are still being read would make the object hold
      // itself; no record of the model does that, and such a cycle could never be freed.
      throw CArchiveException(ArchiveCause::kBadIndex, "object " + std::to_string(t) +
                                                           " refers to itself or to an object "
                                                           "that encloses it" +
                                                           where());
    }
    if (t != 0 && expected != nullptr && !map_[t].object->archiveClass().isKindOf(*expected)) {
      throw CArchiveException(ArchiveCause::kBadClass,
                              "object of class " +
                                  std::string(map_[t].object->archiveClass().name) + " where " +
                                  std::string(expected->name) + " was expected" + where());
    }
    objectIndex = t;
    return nullptr;
  }

  const ArchiveClass* cls = nullptr;
  // The test is on the raw word, not on t, so a tag in the DWORD form can only name a class that
  // is already in the map.
  if (w == kNewClassTag) {
    std::uint16_t schema = readWord();
    std::uint16_t nameLength = readWord();
    if (nameLength > kMaxClassNameLength) {
      throw CArchiveException(ArchiveCause::kBadClass,
                              "class name of " + std::to_string(nameLength) + " bytes" + where());
    }
    std::string name = readExactBytes(nameLength);
    cls = FindArchiveClass(name);
    if (cls == nullptr) {
      throw CArchiveException(ArchiveCause::kBadClass, "unknown class " + name + where());
    }
    if (schema != cls->schema) {
      throw CArchiveException(ArchiveCause::kBadSchema, "class " + name + " stored with schema " +
                                                            std::to_string(schema) + ", expected " +
                                                            std::to_string(cls->schema) + where());
    }
    // The class takes its index before the object that follows it: in a fresh reader the first
    // class is 1 and its first object 2.
    MapEntry entry;
    entry.cls = cls;
    map_.push_back(std::move(entry));
  } else {
    std::uint32_t classIndex = t & ~kBigClassBit;
    if (classIndex == 0 || classIndex >= map_.size() || map_[classIndex].cls == nullptr) {
      throw CArchiveException(ArchiveCause::kBadIndex, "class index " + std::to_string(classIndex) +
                                                           " not assigned" + where());
    }
    cls = map_[classIndex].cls;
  }
  if (expected != nullptr && !cls->isKindOf(*expected)) {
    throw CArchiveException(ArchiveCause::kBadClass, "class " + std::string(cls->name) + " where " +
                                                         std::string(expected->name) +
                                                         " was expected" + where());
  }
  return cls;
}

// On success only the tag is used up. A class named for the first time has entered the map, but no
// object is created or given an index, and its fields are still to be read.
const ArchiveClass& ArchiveReader::readClassTag(const ArchiveClass* expected) {
  std::uint32_t objectIndex = 0;
  const std::size_t tagOffset = position_;
  const ArchiveClass* cls = decodeTag(expected, objectIndex);
  if (cls == nullptr) {
    throw CArchiveException(
        ArchiveCause::kBadIndex,
        "object tag where a class was expected (offset " + std::to_string(tagOffset) + ")");
  }
  return *cls;
}

std::shared_ptr<ArchiveObject> ArchiveReader::readObject(const ArchiveClass* expected) {
  std::uint32_t objectIndex = 0;
  const ArchiveClass* cls = decodeTag(expected, objectIndex);
  if (cls == nullptr) return map_[objectIndex].object;  // null for index 0

  // Null and earlier objects have returned by now, so only new objects count: 32 may be open at
  // once and the 33rd fails.
  if (depth_ >= kMaxObjectDepth) {
    throw CArchiveException(ArchiveCause::kBadIndex, "objects nested more than " +
                                                         std::to_string(kMaxObjectDepth) + " deep");
  }
  DepthGuard guard(depth_);
  std::shared_ptr<ArchiveObject> object = cls->create();
  MapEntry entry;
  entry.object = object;
  entry.reading = true;
  const std::size_t index = map_.size();
  map_.push_back(std::move(entry));  // the object's index is taken before its fields are read
  // Nested reads inside readFrom can add entries and move the vector's storage, which is why the
  // entry is found again by index and not through a kept reference. If readFrom throws, reading
  // stays true, so a later reference to the unfinished object is refused.
  object->readFrom(*this);
  map_[index].reading = false;
  return object;
}

}  // namespace zelto
