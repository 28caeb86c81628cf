// The value distribution of a database column that the design tool stores with a column: a
// histogram of ordered buckets, each with a low and a high value and a row count. The engine keeps
// working state in them while one search runs; that state is never stored.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/archive_object.h"
#include "model/column_names.h"
#include "model/sc_value.h"

namespace zelto {

class ArchiveReader;

class CZBucket : public ArchiveObject {
 public:
  static const ArchiveClass kArchiveClass;
  static constexpr std::uint16_t kNewestVersion = 2;
  // The smallest stored bucket: version, sqlType, two values (version, three BYTEs, double, an
  // empty string, a ZTime of version and two DWORDs) and the row count.
  static constexpr std::size_t kMinimumStoredBytes = 2 + 2 + 2 * (2 + 3 + 8 + 1 + 10) + 2;

  std::uint16_t version = kNewestVersion;  // 1 or 2; version 1 stores no kindCode
  std::int16_t sqlType = 0;                // ODBC SQL type; 1 and 12 mark a character bucket
  std::int16_t kindCode = 0;  // stored TargetKind; kZipCode makes a character bucket a range bucket
  SCValue low;
  SCValue high;
  std::uint16_t rowCount = 0;

  // Working values of the engine during one search; never stored.
  std::int32_t workingScore = -1;
  std::int32_t workingGroup = -1;

  // Whether the bucket holds `value` (character buckets other than zip codes: equals low; others:
  // low <= value < high, or value equals both low and high).
  bool holds(const SCValue& value) const;
  bool isCharacterBucket() const { return sqlType == 1 || sqlType == 12; }
  TargetKind kind() const { return static_cast<TargetKind>(kindCode); }

  const ArchiveClass& archiveClass() const override { return kArchiveClass; }
  // Version word (1 or 2, else bad index), sqlType, low, high, rowCount, and kindCode from 2.
  void readFrom(ArchiveReader& archive) override;
};

class CZHistogram : public ArchiveObject {
 public:
  static const ArchiveClass kArchiveClass;

  std::uint16_t version = 1;                       // only 1 exists
  std::vector<std::unique_ptr<CZBucket>> buckets;  // stored order, lowest values first

  // Engine working state during one search; never stored. -1 marks "not set".
  int takenLow = -1;  // taken bucket range, bucket indices
  int takenHigh = -1;
  double cutoff = -1.0;       // cutoff score
  int step = 0;               // widening step
  std::string lastCondition;  // condition text last built
  void clearWorkingState();

  std::size_t bucketCount() const { return buckets.size(); }
  const CZBucket& bucket(std::size_t index) const { return *buckets[index]; }
  CZBucket& bucket(std::size_t index) { return *buckets[index]; }

  const ArchiveClass& archiveClass() const override { return kArchiveClass; }
  // Version word (1, else bad index), a WORD count without escape, then the untagged buckets.
  void readFrom(ArchiveReader& archive) override;
};

}  // namespace zelto
