// Writers of the value records ZTime and SCValue, each at the version word it carries, as the
// design tool lays them out.
#pragma once

#include "model/archive_writer.h"
#include "model/sc_value.h"
#include "model/z_time.h"

namespace zelto {

void WriteZTime(ArchiveWriter& writer, const ZTime& time);
void WriteSCValue(ArchiveWriter& writer, const SCValue& value);

}  // namespace zelto
