/*
 * Appends little-endian primitives to one growing byte string, with the wider values built from
 * writeByte and writeWord. Lengths, counts and object tags use a short form until the value would
 * collide with a reserved marker, then switch to an escape followed by a wider field. Object tags
 * also depend on what this writer has already emitted, because classes and objects draw their
 * indices from one shared counter. Calls must therefore come in file order, with one writer per
 * archive.
 */
#include "model/archive_writer.h"

#include <cstring>

namespace zelto {

namespace {

// UTF-8 to UTF-16LE code units; a malformed byte becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::uint32_t cp = 0xFFFD;
    std::size_t extra = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      extra = 1;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      extra = 2;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      extra = 3;
    }
    bool ok = (c < 0x80) || extra > 0;
    for (std::size_t k = 1; ok && k <= extra; ++k) {
      if (i + k >= text.size()) {
        ok = false;
        break;
      }
      unsigned char cc = static_cast<unsigned char>(text[i + k]);
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Skips one byte only, so decoding resumes at the next: E2 82 41 gives U+FFFD, U+FFFD, then
    // "A".
    if (!ok) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    i += 1 + extra;
    // Above the 16-bit range a surrogate pair is needed: U+1F600 less 0x10000 is 0xF600, giving
    // D83D DE00.
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(u'\uFFFD');
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

}  // namespace

void ArchiveWriter::writeByte(std::uint8_t value) { bytes_.push_back(static_cast<char>(value)); }

void ArchiveWriter::writeWord(std::uint16_t value) {
  writeByte(static_cast<std::uint8_t>(value & 0xFF));
  writeByte(static_cast<std::uint8_t>(value >> 8));
}

void ArchiveWriter::writeDword(std::uint32_t value) {
  writeWord(static_cast<std::uint16_t>(value & 0xFFFF));
  writeWord(static_cast<std::uint16_t>(value >> 16));
}

void ArchiveWriter::writeLong(std::int32_t value) { writeDword(static_cast<std::uint32_t>(value)); }

void ArchiveWriter::writeDouble(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  writeDword(static_cast<std::uint32_t>(bits & 0xFFFFFFFFu));
  writeDword(static_cast<std::uint32_t>(bits >> 32));
}

namespace {

// Length 254 is the byte FE; 255 becomes FF FF 00. The WORD form stops below 0xFFFE because
// writeWideString uses that value as its marker.
void WriteLength(ArchiveWriter& writer, std::size_t length) {
  if (length < 0xFF) {
    writer.writeByte(static_cast<std::uint8_t>(length));
  } else if (length < 0xFFFE) {
    writer.writeByte(0xFF);
    writer.writeWord(static_cast<std::uint16_t>(length));
  } else {
    writer.writeByte(0xFF);
    writer.writeWord(0xFFFF);
    writer.writeDword(static_cast<std::uint32_t>(length));
  }
}

}  // namespace

void ArchiveWriter::writeString(std::string_view text) {
  WriteLength(*this, text.size());
  bytes_.append(text);
}

void ArchiveWriter::writeWideString(std::string_view utf8) {
  std::u16string units = Utf8ToUtf16(utf8);
  writeByte(0xFF);
  writeWord(0xFFFE);
  // Counts UTF-16 units, not bytes, so a surrogate pair adds two.
  WriteLength(*this, units.size());
  for (char16_t u : units) writeWord(static_cast<std::uint16_t>(u));
}

// No wide marker exists here, so 65534 still fits the WORD; 65535 is written as FFFF and then a
// DWORD.
void ArchiveWriter::writeCount(std::uint32_t count) {
  if (count < 0xFFFF) {
    writeWord(static_cast<std::uint16_t>(count));
  } else {
    writeWord(0xFFFF);
    writeDword(count);
  }
}

void ArchiveWriter::writeBytes(std::string_view bytes) { bytes_.append(bytes); }

void ArchiveWriter::writeObject(const ArchiveObject* object,
                                const std::function<void(ArchiveWriter&)>& writeFields) {
  if (object == nullptr) {
    writeWord(0);
    return;
  }
  if (auto it = objectIndex_.find(object); it != objectIndex_.end()) {
    // 0x7FFF is the escape for a DWORD index, so the short form ends at 0x7FFE. That also keeps
    // the largest class tag at 0xFFFE, clear of the new-class marker 0xFFFF.
    if (it->second <= 0x7FFE) {
      writeWord(static_cast<std::uint16_t>(it->second));
    } else {
      writeWord(0x7FFF);
      writeDword(it->second);
    }
    return;
  }
  const ArchiveClass* cls = &object->archiveClass();
  if (auto it = classIndex_.find(cls); it != classIndex_.end()) {
    if (it->second <= 0x7FFE) {
      writeWord(static_cast<std::uint16_t>(0x8000 + it->second));
    } else {
      writeWord(0x7FFF);
      writeDword(0x80000000u | it->second);
    }
  } else {
    writeWord(0xFFFF);
    writeWord(cls->schema);
    writeWord(static_cast<std::uint16_t>(cls->name.size()));
    bytes_.append(cls->name);
    classIndex_[cls] = nextIndex_++;
  }
  // Numbered before its fields are written, so nested objects get later indices and a reference
  // back to this one from inside its own fields ends as a back-reference. The first object of a
  // new class takes 2 after its class takes 1. The key is the address, so objects must outlive the
  // writer's use.
  objectIndex_[object] = nextIndex_++;
  writeFields(*this);
}

}  // namespace zelto
