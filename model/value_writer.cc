/*
 * Lays out the two value records field by field; an SCValue ends with a complete ZTime record that
 * carries its own version word.
 */
#include "model/value_writer.h"

namespace zelto {

void WriteZTime(ArchiveWriter& writer, const ZTime& time) {
  writer.writeWord(time.version);
  writer.writeDword(time.day);
  writer.writeDword(time.seconds);
}

void WriteSCValue(ArchiveWriter& writer, const SCValue& value) {
  writer.writeWord(value.version);
  // Kind, null flag and type take one byte each, so just their low eight bits are stored.
  writer.writeByte(static_cast<std::uint8_t>(value.storedKind));
  writer.writeByte(static_cast<std::uint8_t>(value.isNull));
  writer.writeByte(static_cast<std::uint8_t>(value.type));
  writer.writeDouble(value.number);
  writer.writeString(value.text);
  WriteZTime(writer, value.time);
}

}  // namespace zelto
