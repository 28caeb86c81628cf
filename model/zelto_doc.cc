/*
 * Restores the whole project document through the shared field reader.
 */
#include "model/zelto_doc.h"

#include "model/archive_field_reader.h"

namespace zelto {

void CR7zeltoDoc::readFrom(ArchiveReader& archive) { ReadFields(archive, *this); }

}  // namespace zelto
