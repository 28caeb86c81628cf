// How close one value comes to a target, 0..100, by target kind: "Target is Best" and zip codes
// fall from 100 at the target to 0 one range width away; "More is Best" rises from 0 at the
// minimum to the threshold rank at the target and 100 at the maximum; "Less is Best" mirrors it.
// The exponent shapes the curve. The result is always within 0..100.
#pragma once

#include <algorithm>
#include <cmath>

#include "model/column_names.h"

namespace zelto {

// `base` raised to `exponent`, the shaping power of every score. The exponent is most often 1, and
// then the base itself is the result (std::pow gives exactly that too, at the cost of a call).
inline double ShapePower(double base, double exponent) {
  return exponent == 1.0 ? base : std::pow(base, exponent);
}

// A score held within 0..100; a result that is not a number gives 0.
inline double BoundedScore(double score) {
  if (std::isnan(score) || score < 0.0) return 0.0;
  return score > 100.0 ? 100.0 : score;
}

// The zip-code score of two codes `distance` apart: 100 when equal, falling to 0 at 99000 apart.
inline double ZipScore(double distance, double exponent) {
  const double z = std::min(std::fabs(distance), 99000.0);
  return BoundedScore(ShapePower((99000.0 - z) * (1.0 / 99000.0), exponent) * 100.0);
}

// v value, t target, p exponent, lo/hi the range, range its width, kind the target kind, threshold
// the threshold rank (the score at the target for "More/Less is Best"). Results below 0 and
// results that are not numbers give 0; results above 100 (values beyond the range, which dates may
// be) give 100. A negative range width with kinds 0 and 5 scores the relative difference of the
// value and the target, both shifted above zero: 100 when equal, towards 0 as they drift apart.
double ClosenessScore(double v, double t, double p, double lo, double hi, double range,
                      TargetKind kind, double threshold);

}  // namespace zelto
