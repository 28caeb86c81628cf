// Writers of the project records, the mirror of their readFrom: each record is written at the
// version word it carries, a field only when that version stores it. Reading what a writer wrote
// gives the same fields (apart from what the reader's fix-ups change); for records of the newest
// versions, reading and writing again gives the same bytes. Used by tests and designer tools.
#pragma once

#include <string>

#include "model/archive_writer.h"
#include "model/grades.h"
#include "model/page_info.h"
#include "model/project_info.h"
#include "model/serial_font.h"
#include "model/zelto_column.h"
#include "model/zelto_connection.h"
#include "model/zelto_doc.h"
#include "model/zelto_grid.h"

namespace zelto {

// Embedded records (no tag).
void WriteSerialFont(ArchiveWriter& writer, const CSerialFont& font);
void WritePageInfo(ArchiveWriter& writer, const CPageInfo& pageInfo);
void WriteProjectInfo(ArchiveWriter& writer, const CProjectInfo& info);
void WriteConnection(ArchiveWriter& writer, const CZeltoConnection& connection);
void WriteGrades(ArchiveWriter& writer, const CGrades& grades);  // symbols as tagged objects
void WriteGrid(ArchiveWriter& writer, const CZeltoGrid& grid);   // columns as tagged objects

// The fields of the tagged records, as they follow their class tag.
void WriteGradeSymbol(ArchiveWriter& writer, const CGradeSymbol& symbol);
void WriteColumn(ArchiveWriter& writer, const CZeltoColumn& column);

// The project document from the first byte of a project file.
void WriteProject(ArchiveWriter& writer, const CR7zeltoDoc& project);
// The bytes of a whole project file.
std::string ProjectFileBytes(const CR7zeltoDoc& project);

}  // namespace zelto
