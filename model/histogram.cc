#include "model/histogram.h"

#include <string>

#include "model/archive_reader.h"

namespace zelto {

namespace {

std::shared_ptr<ArchiveObject> CreateHistogram() { return std::make_shared<CZHistogram>(); }
std::shared_ptr<ArchiveObject> CreateBucket() { return std::make_shared<CZBucket>(); }

// The smallest stored bucket: version, sqlType, two values (version, three BYTEs, double, an empty
// string, a ZTime of version and two DWORDs) and the row count.
constexpr std::size_t kValueMinimumBytes = 2 + 3 + 8 + 1 + 10;
constexpr std::size_t kBucketMinimumBytes = 2 + 2 + 2 * kValueMinimumBytes + 2;

}  // namespace

const ArchiveClass CZHistogram::kArchiveClass{"CZHistogram", 0, nullptr, &CreateHistogram};
const ArchiveClass CZBucket::kArchiveClass{"CZBucket", 0, nullptr, &CreateBucket};

bool CZBucket::holds(const SCValue& value) const {
  if (isCharacterBucket() && kind() != TargetKind::kZipCode) return value.equals(low);
  return (value.notLess(low) && value.less(high)) || (value.equals(low) && value.equals(high));
}

void CZBucket::readFrom(ArchiveReader& archive) {
  std::uint16_t stored = archive.readWord();
  if (stored != 1 && stored != 2) {
    throw CArchiveException(ArchiveCause::kBadIndex,
                            "CZBucket version " + std::to_string(stored) + " (1 or 2 are known)");
  }
  version = stored;
  sqlType = static_cast<std::int16_t>(archive.readWord());
  low.readFrom(archive);
  high.readFrom(archive);
  rowCount = archive.readWord();
  kindCode = (version >= 2) ? static_cast<std::int16_t>(archive.readWord()) : std::int16_t{0};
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

void CZHistogram::readFrom(ArchiveReader& archive) {
  std::uint16_t stored = archive.readWord();
  if (stored != 1) {
    throw CArchiveException(ArchiveCause::kBadIndex,
                            "CZHistogram version " + std::to_string(stored) + " (only 1 is known)");
  }
  version = stored;
  std::uint16_t count = archive.readWord();  // a plain WORD: 0xFFFF means 65535 buckets
  if (count > archive.remaining() / kBucketMinimumBytes) {
    throw CArchiveException(ArchiveCause::kEndOfFile,
                            "histogram announces " + std::to_string(count) + " buckets but only " +
                                std::to_string(archive.remaining()) + " bytes are left");
  }
  buckets.clear();
  buckets.reserve(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    auto bucket = std::make_unique<CZBucket>();
    bucket->readFrom(archive);
    buckets.push_back(std::move(bucket));
  }
}

}  // namespace zelto
