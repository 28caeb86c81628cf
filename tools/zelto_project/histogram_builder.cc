/*
 * Turns a column's distinct values and their row counts into histograms, either ordered ranges or
 * one bucket per value. In both streaming builders, Add gathers one run at a time and Finish turns
 * what was gathered into buckets and a note. The functions that take whole vectors only feed these
 * builders. Zip code texts pass through a tally first, whose runs come out in number order as the
 * range builder needs them.
 */
#include "tools/zelto_project/histogram_builder.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace zelto {

namespace {

std::unique_ptr<CZBucket> NewBucket(std::int16_t sqlType, std::int16_t kindCode, const SCValue& low,
                                    const SCValue& high, std::uint64_t rows) {
  auto bucket = std::make_unique<CZBucket>();
  bucket->sqlType = sqlType;
  bucket->kindCode = kindCode;
  bucket->low = low;
  bucket->high = high;
  // The cap keeps the narrowing cast from wrapping: 70000 rows are stored as 65535, not as 4464.
  bucket->rowCount = static_cast<std::uint16_t>(std::min(rows, kMaxBucketRows));
  return bucket;
}

void AppendNote(std::string& note, const std::string& text) {
  if (!note.empty()) note += "; ";
  note += text;
}

}  // namespace

RangeHistogramBuilder::RangeHistogramBuilder(std::uint64_t total, std::int16_t sqlType,
                                             std::int16_t kindCode, std::size_t bucketTarget)
    : sqlType_(sqlType), kindCode_(kindCode) {
  // A target of 0 would divide by zero below.
  bucketTarget = std::max<std::size_t>(bucketTarget, 1);
  // Rounded up, so 205 rows over 100 buckets give (205 + 99) / 100 = 3 rows each. The clamp gives
  // 1 when there are no rows and at most 65535, the largest count a bucket can hold.
  perBucket_ =
      std::clamp<std::uint64_t>((total + bucketTarget - 1) / bucketTarget, 1, kMaxBucketRows);
}

// Does nothing when no bucket is open, so callers need not ask first.
void RangeHistogramBuilder::Close() {
  if (isOpen_) plans_.push_back(open_);
  isOpen_ = false;
}

void RangeHistogramBuilder::Add(const SCValue& value, std::uint64_t count) {
  rows_ += count;
  // Runs arrive in ascending order, so the latest value is the maximum so far; Finish ends the
  // last range with it.
  last_ = value;
  if (count > kMaxBucketRows) {
    Close();
    ++splitValues_;
    // Rounded up so that no piece passes 65535: 131071 rows need 3 pieces, of 43691, 43690 and
    // 43690.
    const std::uint64_t pieces = (count + kMaxBucketRows - 1) / kMaxBucketRows;
    for (std::uint64_t p = 0; p < pieces; ++p) {
      // Equal shares; the first pieces take the remainder.
      const std::uint64_t share = count / pieces + (p < count % pieces ? 1 : 0);
      plans_.push_back(Plan{value, share, true});
    }
    return;
  }
  // With 65000 rows open, a run of 1000 starts a new bucket, because 66000 would not fit 16 bits.
  if (isOpen_ && open_.rows + count > kMaxBucketRows) Close();
  if (!isOpen_) {
    open_ = Plan{value, 0, false};
    isOpen_ = true;
  }
  open_.rows += count;
  // Checked only after the whole run is in, so a bucket may pass the target but the run is not
  // divided.
  if (open_.rows >= perBucket_) Close();
}

BuiltHistogram RangeHistogramBuilder::Finish() {
  Close();
  BuiltHistogram built;
  built.histogram = std::make_unique<CZHistogram>();
  built.rowsInBuckets = rows_;
  if (plans_.empty()) return built;
  // A small remainder joins the bucket before it when both are ordinary and the sum fits.
  if (plans_.size() >= 2) {
    Plan& last = plans_.back();
    Plan& before = plans_[plans_.size() - 2];
    if (!last.single && !before.single && last.rows * 2 < perBucket_ &&
        before.rows + last.rows <= kMaxBucketRows) {
      before.rows += last.rows;
      plans_.pop_back();
    }
  }
  for (std::size_t b = 0; b < plans_.size(); ++b) {
    const Plan& plan = plans_[b];
    // A piece of a split value ends at that value. Any other bucket ends where the next one
    // starts, and the final one at the largest value added.
    const SCValue& high = plan.single             ? plan.low
                          : b + 1 < plans_.size() ? plans_[b + 1].low
                                                  : last_;
    built.histogram->buckets.push_back(NewBucket(sqlType_, kindCode_, plan.low, high, plan.rows));
  }
  if (splitValues_ > 0) {
    AppendNote(built.note, std::to_string(splitValues_) +
                               " value(s) with more than 65535 rows split over buckets of that "
                               "value alone (low = high)");
  }
  if (plans_.size() > 0xFFFF) {
    built.histogram->buckets.resize(0xFFFF);
    AppendNote(built.note, "cut to 65535 buckets; the highest values are in no bucket");
  }
  return built;
}

BuiltHistogram BuildRangeHistogram(const std::vector<ValueRun>& runs, std::int16_t sqlType,
                                   std::int16_t kindCode, std::size_t bucketTarget) {
  // The builder needs the total before the first Add to size its buckets, hence two passes.
  std::uint64_t total = 0;
  for (const ValueRun& run : runs) total += run.count;
  RangeHistogramBuilder builder(total, sqlType, kindCode, bucketTarget);
  for (const ValueRun& run : runs) builder.Add(run.value, run.count);
  return builder.Finish();
}

namespace {

// The order of kept value runs: more rows first, equal rows in ascending byte order of the text.
bool Stronger(const ValueRun& a, const ValueRun& b) {
  if (a.count != b.count) return a.count > b.count;
  return a.value.text < b.value.text;
}

}  // namespace

ValueHistogramBuilder::ValueHistogramBuilder(std::int16_t sqlType, std::int16_t kindCode,
                                             std::size_t limit)
    : sqlType_(sqlType), kindCode_(kindCode), limit_(std::min<std::size_t>(limit, 0xFFFF)) {}

void ValueHistogramBuilder::Add(const SCValue& value, std::uint64_t count) {
  // Counts calls, so each text must be added once; a repeated text would count as two distinct
  // values and could get two buckets.
  ++distinct_;
  ValueRun run{value, count};
  // The heap's front is the weakest kept run.
  if (kept_.size() < limit_) {
    kept_.push_back(std::move(run));
    std::push_heap(kept_.begin(), kept_.end(), Stronger);
    return;
  }
  // The limit is tested first because an empty heap has no front to compare with.
  if (limit_ == 0 || !Stronger(run, kept_.front())) {
    leftRows_ += count;
    return;
  }
  // The evicted run's rows must be counted before pop_heap moves it to the back, where the new run
  // overwrites it.
  leftRows_ += kept_.front().count;
  std::pop_heap(kept_.begin(), kept_.end(), Stronger);
  kept_.back() = std::move(run);
  std::push_heap(kept_.begin(), kept_.end(), Stronger);
}

BuiltHistogram ValueHistogramBuilder::Finish() {
  BuiltHistogram built;
  built.histogram = std::make_unique<CZHistogram>();
  std::sort(kept_.begin(), kept_.end(), Stronger);
  std::size_t capped = 0;
  for (const ValueRun& run : kept_) {
    if (run.count > kMaxBucketRows) ++capped;
    built.rowsInBuckets += run.count;
    built.histogram->buckets.push_back(
        NewBucket(sqlType_, kindCode_, run.value, run.value, run.count));
  }
  if (capped > 0) {
    AppendNote(built.note,
               std::to_string(capped) + " value(s) with more than 65535 rows counted as 65535");
  }
  if (kept_.size() < distinct_) {
    AppendNote(built.note, "cut to the " + std::to_string(kept_.size()) + " most frequent of " +
                               std::to_string(distinct_) + " distinct values; " +
                               std::to_string(leftRows_) + " rows are in no bucket");
  }
  kept_.clear();
  return built;
}

BuiltHistogram BuildValueHistogram(const std::vector<ValueRun>& runs, std::int16_t sqlType,
                                   std::int16_t kindCode, std::size_t limit) {
  ValueHistogramBuilder builder(sqlType, kindCode, limit);
  for (const ValueRun& run : runs) builder.Add(run.value, run.count);
  return builder.Finish();
}

std::vector<ValueRun> ZipCodeRuns(const std::vector<ValueRun>& textRuns, std::uint64_t* leftOut) {
  ZipCodeTally tally;
  for (const ValueRun& run : textRuns) tally.Add(run.value.text, run.count);
  if (leftOut != nullptr) *leftOut += tally.leftOut();
  return tally.Runs();
}

void ZipCodeTally::Add(std::string_view text, std::uint64_t count) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const std::size_t start = i;
  double number = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0) {
    number = number * 10 + (text[i] - '0');
    ++i;
  }
  // No digit was read. This keeps a text such as n/a apart from one that reads as 0.
  if (i == start) {
    leftOut_ += count;
    return;
  }
  byNumber_[number] += count;
}

std::vector<ValueRun> ZipCodeTally::Runs() const {
  std::vector<ValueRun> out;
  out.reserve(byNumber_.size());
  for (const auto& [number, count] : byNumber_) out.push_back(ValueRun{SCValue(number), count});
  return out;
}

// Allocates new buckets, so setting the kind leaves the source untouched. Fields are copied one by
// one: a field added to CZBucket or CZHistogram must be added here too, or the copy keeps its
// default.
std::unique_ptr<CZHistogram> CopyWithKind(const CZHistogram& histogram, std::int16_t kindCode) {
  auto copy = std::make_unique<CZHistogram>();
  copy->version = histogram.version;
  for (const auto& bucket : histogram.buckets) {
    auto b = std::make_unique<CZBucket>();
    b->version = bucket->version;
    b->sqlType = bucket->sqlType;
    b->kindCode = kindCode;
    b->low = bucket->low;
    b->high = bucket->high;
    b->rowCount = bucket->rowCount;
    copy->buckets.push_back(std::move(b));
  }
  return copy;
}

}  // namespace zelto
