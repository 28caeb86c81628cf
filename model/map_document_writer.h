// Writers of value-map files, each record at the version word it carries. Lists of versions 1 and 2
// store coordinates on a larger grid: the writer stores the smallest coordinate that reads back as
// the entry's x and y. Lists before version 4 store no list flag, and a version-3 entry at 0x7FFF
// reads back as unplaced.
#pragma once

#include <string>

#include "model/archive_writer.h"
#include "model/map_document.h"

namespace zelto {

// The point list, by hand: its entries' stored form depends on the list's version. The document
// around it is written by its field list (model/archive_field_writer.h: WriteFields).
void WriteIconList(ArchiveWriter& writer, const C2dMapIconList& list);
// The bytes of a whole value-map file.
std::string MapDocumentBytes(const CMapDocument& document);

}  // namespace zelto
