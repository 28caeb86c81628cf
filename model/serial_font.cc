#include "model/serial_font.h"

#include "model/archive_reader.h"

namespace zelto {

const ArchiveClass CSerialFont::kArchiveClass{
    "CSerialFont", 0, nullptr,
    []() -> std::shared_ptr<ArchiveObject> { return std::make_shared<CSerialFont>(); }};

void CSerialFont::readFrom(ArchiveReader& archive) {
  version = archive.readWord();
  if (version != 1) return;
  height = archive.readLong();
  width = archive.readLong();
  escapement = archive.readLong();
  orientation = archive.readLong();
  weight = archive.readLong();
  italic = archive.readByte();
  underline = archive.readByte();
  strikeOut = archive.readByte();
  charSet = archive.readByte();
  outPrecision = archive.readByte();
  clipPrecision = archive.readByte();
  quality = archive.readByte();
  pitchAndFamily = archive.readByte();
  faceName = archive.readString();
}

}  // namespace zelto
