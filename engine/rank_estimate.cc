#include "engine/rank_estimate.h"

#include <algorithm>
#include <cmath>

namespace zelto {

namespace {

// A text target of a column without a histogram is guessed to match this share of the rows per
// value, a part of a text this share.
constexpr double kGuessedValueShare = 0.01;
constexpr double kGuessedPartShare = 0.05;

// Steps of the deficit grid of the convolution, and bisection steps of RankForRows.
constexpr int kGridSteps = 96;
constexpr int kBisectionSteps = 26;

// Counts that reached this do not fit the histogram's 16-bit field: the bucket holds more rows.
constexpr double kFullBucket = 65535;

// The share of the even spread over low..high that lies in low'..high'.
double EvenShare(double low, double high, const ReachingValues& v) {
  if (!(high > low)) return v.low <= low && low <= v.high ? 1.0 : 0.0;
  const double overlap = std::min(v.high, high) - std::max(v.low, low);
  return std::clamp(overlap / (high - low), 0.0, 1.0);
}

// One active column's deficit: the share of rows whose rank points lost on this column (its weight
// over the total times what its score falls short of 100) are at most x.
struct ColumnDeficit {
  const CSearchColumn* column = nullptr;
  int cellType = 0;
  double pointsPerScore = 0;  // rank points lost per score point below 100
  double Share(double x, int thresholdRank, double tableRows) const {
    const double level = 100.0 - x / pointsPerScore;
    if (level <= 0.0) return 1.0;
    return ShareOfValues(*column, cellType, ValuesReaching(*column, cellType, level, thresholdRank),
                         tableRows);
  }
};

std::vector<ColumnDeficit> Deficits(const std::vector<CSearchColumn>& columns,
                                    const std::vector<int>& cellTypes) {
  double total = 0.0;
  for (const CSearchColumn& c : columns) {
    if (c.active && c.importance > 0) total += c.importance;
  }
  std::vector<ColumnDeficit> out;
  if (total <= 0.0) return out;
  for (std::size_t i = 0; i < columns.size() && i < cellTypes.size(); ++i) {
    const CSearchColumn& c = columns[i];
    if (!c.active || c.importance <= 0) continue;
    out.push_back(ColumnDeficit{&c, cellTypes[i], c.importance / total});
  }
  return out;
}

// The share of rows whose deficit is at most `bound`.
double ShareWithin(const std::vector<ColumnDeficit>& deficits, double bound, int thresholdRank,
                   double tableRows) {
  if (deficits.empty()) return 1.0;
  if (deficits.size() == 1) return deficits[0].Share(bound, thresholdRank, tableRows);
  // Each column's deficit on a grid of kGridSteps steps up to the bound, a step's rows counted at
  // its upper end (the estimate errs on the side of fewer rows), convolved column by column.
  const double step = bound / kGridSteps;
  std::vector<double> sum(kGridSteps + 1, 0.0), mass(kGridSteps + 1, 0.0), next(kGridSteps + 1);
  for (std::size_t k = 0; k < deficits.size(); ++k) {
    double below = 0.0;
    for (int i = 0; i <= kGridSteps; ++i) {
      const double share = std::max(
          below, deficits[k].Share(i == kGridSteps ? bound : i * step, thresholdRank, tableRows));
      mass[static_cast<std::size_t>(i)] = share - below;
      below = share;
    }
    if (k == 0) {
      sum = mass;
      continue;
    }
    for (int j = 0; j <= kGridSteps; ++j) {
      double s = 0.0;
      for (int i = 0; i <= j; ++i) {
        s += sum[static_cast<std::size_t>(i)] * mass[static_cast<std::size_t>(j - i)];
      }
      next[static_cast<std::size_t>(j)] = s;
    }
    sum.swap(next);
  }
  double share = 0.0;
  for (double s : sum) share += s;
  return std::min(share, 1.0);
}

}  // namespace

double ShareOfValues(const CSearchColumn& column, int cellType, const ReachingValues& values,
                     double tableRows) {
  using Shape = ReachingValues::Shape;
  if (values.shape == Shape::kAll) return 1.0;
  if (values.shape == Shape::kNone) return 0.0;
  const double share = EstimatedShare(column, cellType, values);
  if (share >= 0.0) {
    const CZHistogram* h = column.histogram;
    double counted = 0.0;
    bool full = false;
    for (const auto& bucket : h->buckets) {
      counted += bucket->rowCount;
      full = full || bucket->rowCount >= kFullBucket;
    }
    // Buckets whose counts did not fit hold more rows than they say: the share of the table is
    // then the counted share of the counted rows.
    if (full && tableRows > counted && counted > 0) return share * counted / tableRows;
    return share;
  }
  if (values.shape == Shape::kInterval) {
    const Curve curve = CurveOf(column, cellType);
    if (curve.scale == CurveScale::kNone) return 1.0;
    return EvenShare(curve.low, curve.high, values);
  }
  const double each = values.shape == Shape::kTexts ? kGuessedValueShare : kGuessedPartShare;
  return std::min(1.0, each * static_cast<double>(values.texts.size()));
}

double EstimatedShareReaching(const std::vector<CSearchColumn>& columns,
                              const std::vector<int>& cellTypes, double rank, int thresholdRank,
                              double tableRows) {
  const double bound = 100.0 - std::clamp(rank, 0.0, 100.0);
  return ShareWithin(Deficits(columns, cellTypes), bound, thresholdRank, tableRows);
}

double RankForRows(const std::vector<CSearchColumn>& columns, const std::vector<int>& cellTypes,
                   int thresholdRank, double wantedRows, double tableRows) {
  const std::vector<ColumnDeficit> deficits = Deficits(columns, cellTypes);
  if (deficits.empty() || !(tableRows > 0)) return 0.0;
  // Nothing is known when no column bounds any of its rows.
  bool bounded = false;
  for (const ColumnDeficit& d : deficits) {
    bounded = bounded || d.Share(0.0, thresholdRank, tableRows) < 1.0;
  }
  if (!bounded) return 0.0;
  const double wanted = std::min(1.0, wantedRows / tableRows);
  if (ShareWithin(deficits, 0.0, thresholdRank, tableRows) >= wanted) return 100.0;
  // The smallest deficit bound holding the wanted share, found on a logarithmic scale: ranks close
  // to 100 need bounds of a millionth of a point as much as bounds of tens of points.
  double low = 1e-9, high = 100.0;
  if (ShareWithin(deficits, high, thresholdRank, tableRows) < wanted) return 0.0;
  for (int i = 0; i < kBisectionSteps; ++i) {
    const double middle = std::sqrt(low * high);
    if (ShareWithin(deficits, middle, thresholdRank, tableRows) >= wanted) {
      high = middle;
    } else {
      low = middle;
    }
  }
  return std::max(0.0, 100.0 - high);
}

}  // namespace zelto
