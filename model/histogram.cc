/*
 * Reads histograms and their buckets through ReadFields, decides whether a bucket covers a value,
 * and resets the search state that is spread over the histogram and its buckets.
 */
#include "model/histogram.h"

#include <string>

#include "model/archive_field_reader.h"

namespace zelto {

namespace {

std::shared_ptr<ArchiveObject> CreateHistogram() { return std::make_shared<CZHistogram>(); }
std::shared_ptr<ArchiveObject> CreateBucket() { return std::make_shared<CZBucket>(); }

}  // namespace

const ArchiveClass CZHistogram::kArchiveClass{"CZHistogram", 0, nullptr, &CreateHistogram};
const ArchiveClass CZBucket::kArchiveClass{"CZBucket", 0, nullptr, &CreateBucket};

bool CZBucket::holds(const SCValue& value) const {
  if (isCharacterBucket() && kind() != TargetKind::kZipCode) return value.equals(low);
  // The second part is for buckets with equal ends: from 7 to 7 the half-open range is empty, yet
  // 7 belongs to it.
  return (value.notLess(low) && value.less(high)) || (value.equals(low) && value.equals(high));
}

void CZBucket::readFrom(ArchiveReader& archive) {
  ReadFields(archive, *this);
  // Version 1 stores no kind code, so a reused bucket must not keep an old one.
  if (version < 2) kindCode = 0;
}

void CZHistogram::clearWorkingState() {
  takenLow = -1;
  takenHigh = -1;
  cutoff = -1.0;
  step = 0;
  lastCondition.clear();
  for (auto& bucket : buckets) {
    bucket->workingScore = -1;
    bucket->workingGroup = -1;
  }
}

void CZHistogram::readFrom(ArchiveReader& archive) { ReadFields(archive, *this); }

}  // namespace zelto
