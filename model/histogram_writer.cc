/*
 * Writes a histogram as its version, its bucket count and then the untagged buckets, each in the
 * form of its own version.
 */
#include "model/histogram_writer.h"

#include "model/value_writer.h"

namespace zelto {

void WriteBucket(ArchiveWriter& writer, const CZBucket& bucket) {
  writer.writeWord(bucket.version);
  writer.writeWord(static_cast<std::uint16_t>(bucket.sqlType));
  WriteSCValue(writer, bucket.low);
  WriteSCValue(writer, bucket.high);
  writer.writeWord(bucket.rowCount);
  if (bucket.version >= 2) writer.writeWord(static_cast<std::uint16_t>(bucket.kindCode));
}

void WriteHistogram(ArchiveWriter& writer, const CZHistogram& histogram) {
  writer.writeWord(histogram.version);
  // The same cut count bounds the loop below, so the count word agrees with the buckets written.
  std::size_t count = histogram.buckets.size() > 0xFFFF ? 0xFFFF : histogram.buckets.size();
  writer.writeWord(static_cast<std::uint16_t>(count));
  for (std::size_t i = 0; i < count; ++i) WriteBucket(writer, *histogram.buckets[i]);
}

}  // namespace zelto
