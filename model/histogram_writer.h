// Writers of the histogram records, each at the version word it carries: a version-1 bucket has no
// kind code. A histogram stores at most 65535 buckets (its count is a plain WORD).
#pragma once

#include "model/archive_writer.h"
#include "model/histogram.h"

namespace zelto {

void WriteBucket(ArchiveWriter& writer, const CZBucket& bucket);
void WriteHistogram(ArchiveWriter& writer, const CZHistogram& histogram);

}  // namespace zelto
