// The bytes of a whole project file. Every record is written by its field list
// (model/archive_field_writer.h: WriteFields) at the version word it carries. Used by tests and
// designer tools.
#pragma once

#include <string>

#include "model/archive_field_writer.h"
#include "model/zelto_doc.h"

namespace zelto {

std::string ProjectFileBytes(const CR7zeltoDoc& project);

}  // namespace zelto
