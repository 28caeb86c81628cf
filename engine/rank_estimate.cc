#include "engine/rank_estimate.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace zelto {

namespace {

// A text target of a column without a histogram is guessed to match this share of the rows per
// value, a part of a text this share.
constexpr double kGuessedValueShare = 0.01;
constexpr double kGuessedPartShare = 0.05;

// Steps of the deficit grid of the convolution.
constexpr int kGridSteps = 96;

// Counts that reached this do not fit the histogram's 16-bit field: the bucket holds more rows.
constexpr double kFullBucket = 65535;

// The share of the even spread over low..high that lies in low'..high'.
double EvenShare(double low, double high, const ReachingValues& v) {
  if (!(high > low)) return v.low <= low && low <= v.high ? 1.0 : 0.0;
  const double overlap = std::min(v.high, high) - std::max(v.low, low);
  return std::clamp(overlap / (high - low), 0.0, 1.0);
}

// One active column's deficit: the share of rows whose rank points lost on this column (its weight
// over the total times what its score falls short of 100) are at most x. The shares are read from
// the histogram once, on a scale of score shortfalls from a hundred-millionth of a point to the
// whole 100, and taken between two steps of it as lying on the line between them.
class ColumnDeficit {
 public:
  ColumnDeficit(const CSearchColumn& column, int cellType, double pointsPerScore, int thresholdRank,
                double tableRows)
      : pointsPerScore_(pointsPerScore) {
    constexpr double kLeast = 1e-8, kRatio = 1.15;
    std::vector<std::pair<std::vector<std::string>, double>> textShares;  // texts change seldom
    auto share = [&](double shortfall) {
      const ReachingValues values =
          ValuesReaching(column, cellType, 100.0 - shortfall, thresholdRank);
      const bool texts = values.shape == ReachingValues::Shape::kTexts ||
                         values.shape == ReachingValues::Shape::kContaining;
      if (texts) {
        for (const auto& [set, known] : textShares) {
          if (set == values.texts) return known;
        }
      }
      const double s = ShareOfValues(column, cellType, values, tableRows);
      if (texts) textShares.emplace_back(values.texts, s);
      return s;
    };
    shortfalls_.push_back(0.0);
    for (double d = kLeast; d < 100.0; d *= kRatio) shortfalls_.push_back(d);
    double below = 0.0;
    for (double d : shortfalls_) {
      below = std::max(below, share(d));
      shares_.push_back(below);
    }
  }

  // The share of rows that lose at most x rank points on this column.
  double Share(double x) const {
    const double d = x / pointsPerScore_;
    if (d >= 100.0) return 1.0;
    const auto above = std::upper_bound(shortfalls_.begin(), shortfalls_.end(), d);
    if (above == shortfalls_.end())
      return shares_.back() +
             (1.0 - shares_.back()) * (d - shortfalls_.back()) / (100.0 - shortfalls_.back());
    const std::size_t i = static_cast<std::size_t>(above - shortfalls_.begin());
    const double d0 = shortfalls_[i - 1], d1 = shortfalls_[i];
    return shares_[i - 1] + (shares_[i] - shares_[i - 1]) * (d - d0) / (d1 - d0);
  }

 private:
  double pointsPerScore_;           // rank points lost per score point below 100
  std::vector<double> shortfalls_;  // score shortfalls, rising
  std::vector<double> shares_;      // the share of rows within each
};

std::vector<ColumnDeficit> Deficits(const std::vector<CSearchColumn>& columns,
                                    const std::vector<int>& cellTypes, int thresholdRank,
                                    double tableRows) {
  double total = 0.0;
  for (const CSearchColumn& c : columns) {
    if (c.active && c.importance > 0) total += c.importance;
  }
  std::vector<ColumnDeficit> out;
  if (total <= 0.0) return out;
  for (std::size_t i = 0; i < columns.size() && i < cellTypes.size(); ++i) {
    const CSearchColumn& c = columns[i];
    if (!c.active || c.importance <= 0) continue;
    out.emplace_back(c, cellTypes[i], c.importance / total, thresholdRank, tableRows);
  }
  return out;
}

// The share of rows whose deficit is at most `bound`.
double ShareWithin(const std::vector<ColumnDeficit>& deficits, double bound) {
  if (deficits.empty()) return 1.0;
  if (deficits.size() == 1) return deficits[0].Share(bound);
  // Each column's deficit on a grid of kGridSteps steps up to the bound, a step's rows counted at
  // its upper end (the estimate errs on the side of fewer rows), convolved column by column.
  const double step = bound / kGridSteps;
  std::vector<double> sum(kGridSteps + 1, 0.0), mass(kGridSteps + 1, 0.0), next(kGridSteps + 1);
  for (std::size_t k = 0; k < deficits.size(); ++k) {
    double below = 0.0;
    for (int i = 0; i <= kGridSteps; ++i) {
      const double share = std::max(below, deficits[k].Share(i == kGridSteps ? bound : i * step));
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
  return ShareWithin(Deficits(columns, cellTypes, thresholdRank, tableRows), bound);
}

namespace {

// The deficit scale of RankEstimate: from a millionth of a point (ranks close to 100 need such
// bounds as much as others need tens of points) to the whole 100, in steps of a quarter.
constexpr double kLeastBound = 1e-6;
constexpr double kStep = 1.25;

}  // namespace

RankEstimate::RankEstimate(const std::vector<CSearchColumn>& columns,
                           const std::vector<int>& cellTypes, int thresholdRank, double tableRows)
    : tableRows_(tableRows) {
  if (!(tableRows > 0)) return;
  const std::vector<ColumnDeficit> deficits =
      Deficits(columns, cellTypes, thresholdRank, tableRows);
  for (const ColumnDeficit& d : deficits) known_ = known_ || d.Share(0.0) < 1.0;
  if (!known_) return;
  bounds_.push_back(0.0);
  for (double bound = kLeastBound; bound < 100.0; bound *= kStep) bounds_.push_back(bound);
  bounds_.push_back(100.0);
  double below = 0.0;
  for (double bound : bounds_) {
    below = std::max(below, ShareWithin(deficits, bound));
    shares_.push_back(below);
  }
}

double RankEstimate::RowsReaching(double rank) const {
  if (!known_) return tableRows_;
  const double bound = 100.0 - std::clamp(rank, 0.0, 100.0);
  std::size_t i = 1;
  while (i + 1 < bounds_.size() && bounds_[i] < bound) ++i;
  if (bound <= bounds_[0]) return shares_[0] * tableRows_;
  // Between two steps the share is read on the logarithmic scale of both.
  const double b0 = std::max(bounds_[i - 1], kLeastBound / kStep), b1 = bounds_[i];
  const double s0 = shares_[i - 1], s1 = shares_[i];
  double share = s1;
  if (s0 > 0 && s1 > s0 && bound < b1) {
    const double t = std::log(std::max(bound, b0) / b0) / std::log(b1 / b0);
    share = std::exp(std::log(s0) + t * (std::log(s1) - std::log(s0)));
  } else if (bound < b1) {
    share = s0 + (s1 - s0) * (bound - bounds_[i - 1]) / (b1 - bounds_[i - 1]);
  }
  return share * tableRows_;
}

double RankEstimate::RankForRows(double wantedRows) const {
  if (!known_) return 0.0;
  const double wanted = std::min(1.0, wantedRows / tableRows_);
  if (shares_.front() >= wanted) return 100.0;
  if (shares_.back() < wanted) return 0.0;
  std::size_t i = 1;
  while (shares_[i] < wanted) ++i;
  const double b0 = std::max(bounds_[i - 1], kLeastBound / kStep), b1 = bounds_[i];
  const double s0 = shares_[i - 1], s1 = shares_[i];
  double bound = b1;
  if (s0 > 0 && s1 > s0) {
    const double t = (std::log(wanted) - std::log(s0)) / (std::log(s1) - std::log(s0));
    bound = std::exp(std::log(b0) + t * (std::log(b1) - std::log(b0)));
  } else if (s1 > s0) {
    bound = bounds_[i - 1] + (b1 - bounds_[i - 1]) * (wanted - s0) / (s1 - s0);
  }
  return std::max(0.0, 100.0 - std::min(bound, b1));
}

}  // namespace zelto
