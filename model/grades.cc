/*
 * Both grade records read themselves by passing the object to ReadFields, and each archive class
 * carries a factory that makes a default object for the reader to fill.
 */
#include "model/grades.h"

#include "model/archive_field_reader.h"

namespace zelto {

const ArchiveClass CGradeSymbol::kArchiveClass{
    "CGradeSymbol", 0, nullptr,
    []() -> std::shared_ptr<ArchiveObject> { return std::make_shared<CGradeSymbol>(); }};

const ArchiveClass CGrades::kArchiveClass{
    "CGrades", 0, nullptr,
    []() -> std::shared_ptr<ArchiveObject> { return std::make_shared<CGrades>(); }};

void CGradeSymbol::readFrom(ArchiveReader& archive) { ReadFields(archive, *this); }

void CGrades::readFrom(ArchiveReader& archive) { ReadFields(archive, *this); }

}  // namespace zelto
