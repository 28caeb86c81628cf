/*
 * Scores a value by picking the curve for its target kind, shaping a 0..1 closeness with the
 * exponent, and bounding the scaled result at the end.
 */
#include "engine/closeness_score.h"

#include <algorithm>
#include <cmath>

namespace zelto {

namespace {

// Relative closeness of two values when the range is inverted: both are shifted above zero and
// their difference is taken relative to the larger of the two.
double ShiftedRelative(double v, double t, double p) {
  double shift = 1.0;
  // Makes the smaller shifted value at least 1, so the division is sound: -3 and 1 shift by 7 to 4
  // and 8, scoring 50 at exponent 1.
  if (!(v > 0.0 && t > 0.0)) shift = 2.0 * std::fabs(std::min(v, t)) + 1.0;
  const double a = v + shift;
  const double b = t + shift;
  const double difference = std::fabs(a - b) / std::max(a, b);
  return ShapePower(1.0 - std::min(difference, 1.0), p) * 100.0;
}

}  // namespace

double ClosenessScore(double v, double t, double p, double lo, double hi, double range,
                      TargetKind kind, double threshold) {
  // A range of one point would otherwise give 0, from the zero width or from 0/0.
  if (lo == hi && t == v && v == lo) return 100.0;
  const double u = threshold * 0.01;
  double score = 0.0;
  switch (kind) {
    case TargetKind::kTargetIsBest:
    case TargetKind::kZipCode:
      if (range > 0.0) {
        // The cap keeps the power's base from going negative.
        const double d = std::min(std::fabs(v - t), range);
        score = ShapePower((range - d) / range, p) * 100.0;
      } else if (range < 0.0) {
        score = ShiftedRelative(v, t, p);
      } else {
        score = 0.0;
      }
      break;
    case TargetKind::kMoreIsBest:
      // A target at the minimum must come here, since the other branch divides by t - lo.
      if (v > t || t == lo) {
        score = (u + (1.0 - u) * ShapePower((v - t) / (hi - t), 1.0 / p)) * 100.0;
      } else {
        score = u * ShapePower((v - lo) / (t - lo), p) * 100.0;
      }
      break;
    case TargetKind::kLessIsBest:
      if (v <= t && t != lo) {
        score = (u + (1.0 - u) * ShapePower((t - v) / (t - lo), 1.0 / p)) * 100.0;
      } else {
        score = u * ShapePower(1.0 - (v - t) / (hi - t), p) * 100.0;
      }
      break;
    default:
      return 0.0;
  }
  return BoundedScore(score);
}

}  // namespace zelto
