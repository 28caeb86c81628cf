// Histograms of a column's values as the engine's pre-selection reads them, built from the distinct
// values of the column and their row counts.
//
// Range histograms (numbers, dates, times, zip codes): ordered buckets of about equal row counts.
// A bucket's low value is included and its high value excluded, and the high value of one bucket
// is the low value of the next; the last bucket's high value is the column's maximum (its rows are
// counted in the last bucket). Value histograms (text columns): one bucket per distinct value,
// low = high = the value, the most frequent values first, cut at a limit.
//
// A bucket's row count is 16 bits. A range bucket never gathers more than 65535 rows: a single
// value that alone has more gets buckets of its own (low = high = the value) that share its rows.
// A text value with more rows is counted as 65535. Either case, and a cut value list, is reported
// in the result's `note`, which the project description carries with the histogram.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/histogram.h"
#include "model/sc_value.h"

namespace zelto {

// One distinct value of a column and the number of rows that hold it.
struct ValueRun {
  SCValue value;
  std::uint64_t count = 0;
};

struct BuiltHistogram {
  std::unique_ptr<CZHistogram> histogram;  // never null
  std::string note;                        // empty when every count fitted and nothing was cut
  std::uint64_t rowsInBuckets = 0;         // sum of the rows the buckets stand for (before caps)
};

inline constexpr std::size_t kDefaultRangeBuckets = 100;
inline constexpr std::size_t kDefaultValueBuckets = 1000;
inline constexpr std::uint64_t kMaxBucketRows = 0xFFFF;

// Range buckets built while the runs stream by, in ascending value order with no value twice:
// the same buckets as BuildRangeHistogram below, kept in memory one bucket at a time. `total` is
// the sum of the counts that will be added.
class RangeHistogramBuilder {
 public:
  RangeHistogramBuilder(std::uint64_t total, std::int16_t sqlType, std::int16_t kindCode,
                        std::size_t bucketTarget = kDefaultRangeBuckets);
  void Add(const SCValue& value, std::uint64_t count);
  BuiltHistogram Finish();

 private:
  // A planned bucket: its low value and rows; `single` marks one piece of a value whose rows are
  // split over several buckets.
  struct Plan {
    SCValue low;
    std::uint64_t rows = 0;
    bool single = false;
  };
  void Close();

  std::int16_t sqlType_;
  std::int16_t kindCode_;
  std::uint64_t perBucket_;
  std::uint64_t rows_ = 0;
  std::vector<Plan> plans_;
  Plan open_;
  bool isOpen_ = false;
  SCValue last_;
  std::size_t splitValues_ = 0;
};

// Value buckets built while the runs stream by in any order: the `limit` runs with the most rows,
// equal counts in ascending byte order of their texts (as BuildValueHistogram gives them for runs
// in that order). Holds the kept runs only.
class ValueHistogramBuilder {
 public:
  ValueHistogramBuilder(std::int16_t sqlType, std::int16_t kindCode,
                        std::size_t limit = kDefaultValueBuckets);
  void Add(const SCValue& value, std::uint64_t count);
  BuiltHistogram Finish();

 private:
  std::int16_t sqlType_;
  std::int16_t kindCode_;
  std::size_t limit_;
  std::vector<ValueRun> kept_;  // a heap whose front is the weakest kept run
  std::uint64_t distinct_ = 0;
  std::uint64_t leftRows_ = 0;
};

// Range buckets over `runs`, which must be in ascending value order with no value twice. Aims at
// `bucketTarget` buckets (at least one; more when the rows do not fit 16-bit counts otherwise),
// never splitting a value's rows over two buckets except for a value with more than 65535 rows.
// Every bucket gets `sqlType` and `kindCode`. No runs: a histogram without buckets.
BuiltHistogram BuildRangeHistogram(const std::vector<ValueRun>& runs, std::int16_t sqlType,
                                   std::int16_t kindCode,
                                   std::size_t bucketTarget = kDefaultRangeBuckets);

// One bucket per run, most rows first (equal counts: ascending byte order of the texts, the order
// of runs given in ascending value order), at most `limit` buckets.
BuiltHistogram BuildValueHistogram(const std::vector<ValueRun>& runs, std::int16_t sqlType,
                                   std::int16_t kindCode, std::size_t limit = kDefaultValueBuckets);

// Zip codes held as text: each run's text read as its leading decimal number (blanks before it
// skipped), runs with the same number merged, in number order. Texts without a leading number are
// left out; their row count is added to *leftOut.
std::vector<ValueRun> ZipCodeRuns(const std::vector<ValueRun>& textRuns, std::uint64_t* leftOut);

// The same gathered while the texts stream by in any order; holds one entry per leading number.
class ZipCodeTally {
 public:
  void Add(std::string_view text, std::uint64_t count);
  std::vector<ValueRun> Runs() const;  // in number order
  std::uint64_t leftOut() const { return leftOut_; }

 private:
  std::map<double, std::uint64_t> byNumber_;
  std::uint64_t leftOut_ = 0;
};

// A deep copy of a histogram with every bucket's kindCode set to `kindCode`.
std::unique_ptr<CZHistogram> CopyWithKind(const CZHistogram& histogram, std::int16_t kindCode);

}  // namespace zelto
