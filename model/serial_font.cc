/*
 * Registers the font record's archive class with its factory and loads its fields through the
 * shared field list.
 */
#include "model/serial_font.h"

#include "model/archive_field_reader.h"

namespace zelto {

const ArchiveClass CSerialFont::kArchiveClass{
    "CSerialFont", 0, nullptr,
    []() -> std::shared_ptr<ArchiveObject> { return std::make_shared<CSerialFont>(); }};

void CSerialFont::readFrom(ArchiveReader& archive) { ReadFields(archive, *this); }

}  // namespace zelto
