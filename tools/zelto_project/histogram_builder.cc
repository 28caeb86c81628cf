#include "tools/zelto_project/histogram_builder.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <numeric>

namespace zelto {

namespace {

std::unique_ptr<CZBucket> NewBucket(std::int16_t sqlType, std::int16_t kindCode, const SCValue& low,
                                    const SCValue& high, std::uint64_t rows) {
  auto bucket = std::make_unique<CZBucket>();
  bucket->sqlType = sqlType;
  bucket->kindCode = kindCode;
  bucket->low = low;
  bucket->high = high;
  bucket->rowCount = static_cast<std::uint16_t>(std::min(rows, kMaxBucketRows));
  return bucket;
}

void AppendNote(std::string& note, const std::string& text) {
  if (!note.empty()) note += "; ";
  note += text;
}

// A planned range bucket: the runs [first, last] and their rows; `single` marks one piece of a
// value whose rows are split over several buckets.
struct Plan {
  std::size_t first = 0;
  std::size_t last = 0;
  std::uint64_t rows = 0;
  bool single = false;
};

}  // namespace

BuiltHistogram BuildRangeHistogram(const std::vector<ValueRun>& runs, std::int16_t sqlType,
                                   std::int16_t kindCode, std::size_t bucketTarget) {
  BuiltHistogram built;
  built.histogram = std::make_unique<CZHistogram>();
  if (runs.empty()) return built;

  std::uint64_t total = 0;
  for (const ValueRun& run : runs) total += run.count;
  built.rowsInBuckets = total;
  bucketTarget = std::max<std::size_t>(bucketTarget, 1);
  std::uint64_t perBucket = (total + bucketTarget - 1) / bucketTarget;
  perBucket = std::clamp<std::uint64_t>(perBucket, 1, kMaxBucketRows);

  std::vector<Plan> plans;
  Plan open;
  bool isOpen = false;
  auto close = [&] {
    if (isOpen) plans.push_back(open);
    isOpen = false;
  };
  std::size_t splitValues = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    std::uint64_t count = runs[i].count;
    if (count > kMaxBucketRows) {
      close();
      ++splitValues;
      std::uint64_t pieces = (count + kMaxBucketRows - 1) / kMaxBucketRows;
      for (std::uint64_t p = 0; p < pieces; ++p) {
        // Equal shares; the first pieces take the remainder.
        std::uint64_t share = count / pieces + (p < count % pieces ? 1 : 0);
        plans.push_back(Plan{i, i, share, true});
      }
      continue;
    }
    if (isOpen && open.rows + count > kMaxBucketRows) close();
    if (!isOpen) {
      open = Plan{i, i, 0, false};
      isOpen = true;
    }
    open.last = i;
    open.rows += count;
    if (open.rows >= perBucket) close();
  }
  close();

  // A small remainder joins the bucket before it when both are ordinary and the sum fits.
  if (plans.size() >= 2) {
    Plan& last = plans.back();
    Plan& before = plans[plans.size() - 2];
    if (!last.single && !before.single && last.rows * 2 < perBucket &&
        before.rows + last.rows <= kMaxBucketRows) {
      before.last = last.last;
      before.rows += last.rows;
      plans.pop_back();
    }
  }

  for (std::size_t b = 0; b < plans.size(); ++b) {
    const Plan& plan = plans[b];
    const SCValue& low = runs[plan.first].value;
    const SCValue* high;
    if (plan.single) {
      high = &low;
    } else if (b + 1 < plans.size()) {
      high = &runs[plans[b + 1].first].value;
    } else {
      high = &runs.back().value;
    }
    built.histogram->buckets.push_back(NewBucket(sqlType, kindCode, low, *high, plan.rows));
  }
  if (splitValues > 0) {
    AppendNote(built.note, std::to_string(splitValues) +
                               " value(s) with more than 65535 rows split over buckets of that "
                               "value alone (low = high)");
  }
  if (plans.size() > 0xFFFF) {
    built.histogram->buckets.resize(0xFFFF);
    AppendNote(built.note, "cut to 65535 buckets; the highest values are in no bucket");
  }
  return built;
}

BuiltHistogram BuildValueHistogram(const std::vector<ValueRun>& runs, std::int16_t sqlType,
                                   std::int16_t kindCode, std::size_t limit) {
  BuiltHistogram built;
  built.histogram = std::make_unique<CZHistogram>();
  std::vector<std::size_t> order(runs.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return runs[a].count > runs[b].count; });
  limit = std::min<std::size_t>(limit, 0xFFFF);
  std::size_t kept = std::min(limit, order.size());
  std::size_t capped = 0;
  std::uint64_t leftRows = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const ValueRun& run = runs[order[k]];
    if (k >= kept) {
      leftRows += run.count;
      continue;
    }
    if (run.count > kMaxBucketRows) ++capped;
    built.rowsInBuckets += run.count;
    built.histogram->buckets.push_back(
        NewBucket(sqlType, kindCode, run.value, run.value, run.count));
  }
  if (capped > 0) {
    AppendNote(built.note,
               std::to_string(capped) + " value(s) with more than 65535 rows counted as 65535");
  }
  if (kept < order.size()) {
    AppendNote(built.note, "cut to the " + std::to_string(kept) + " most frequent of " +
                               std::to_string(order.size()) + " distinct values; " +
                               std::to_string(leftRows) + " rows are in no bucket");
  }
  return built;
}

std::vector<ValueRun> ZipCodeRuns(const std::vector<ValueRun>& textRuns, std::uint64_t* leftOut) {
  std::map<double, std::uint64_t> byNumber;
  for (const ValueRun& run : textRuns) {
    const std::string& text = run.value.text;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    std::size_t start = i;
    double number = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0) {
      number = number * 10 + (text[i] - '0');
      ++i;
    }
    if (i == start) {
      if (leftOut != nullptr) *leftOut += run.count;
      continue;
    }
    byNumber[number] += run.count;
  }
  std::vector<ValueRun> out;
  out.reserve(byNumber.size());
  for (const auto& [number, count] : byNumber) out.push_back(ValueRun{SCValue(number), count});
  return out;
}

}  // namespace zelto
