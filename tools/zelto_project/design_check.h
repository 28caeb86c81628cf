// The checks of a project that the designer tools make before a project is written, and that
// `zelto-project check` prints. Errors are words and codes of a column's enumerated fields that the
// model's name tables (model/column_names.h) do not hold: such a project builds but searches
// wrongly. Warnings are files the project names that are not beside it yet (they may be published
// later): value maps, row-detail pages, and columns that a template or report form beside the
// project names but the project lacks.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "model/zelto_doc.h"

namespace zelto {

// One line per field outside its table, naming the column, the field, the word and the accepted
// words: `column "Year": targetKindName "Bigger is Best" is not a target kind; accepted: ...`.
// Empty when every field is known.
std::vector<std::string> DesignErrors(const CR7zeltoDoc& project);

// One line per value map, row-detail page or template column that is missing, looked for in
// `directory` (the folder of the project file; "" is the current folder). Templates and report
// forms are the `.htz` files of `directory`.
std::vector<std::string> DesignWarnings(const CR7zeltoDoc& project, const std::string& directory);

// Writes "zelto-project: WHERE: LINE" for every DesignErrors line; true when there was none.
bool PrintDesignErrors(std::ostream& err, const std::string& where, const CR7zeltoDoc& project);
// Writes "zelto-project: warning: LINE" for every DesignWarnings line.
void PrintDesignWarnings(std::ostream& err, const CR7zeltoDoc& project,
                         const std::string& directory);

// The folder part of a path ("" for a bare name).
std::string DirectoryOfPath(const std::string& path);

}  // namespace zelto
