/*
 * Scores one cell of text by branching on the column's kind, and yields 0 for an inactive column
 * or a kind not handled here. Without a value map, a text kind gives 100 or 0 by plain comparison.
 * With one, a set operator decides first, then distances between map points, and plain comparison
 * is the fallback when a point is missing.
 */
#include "engine/text_score.h"

#include <algorithm>
#include <cmath>

#include "engine/closeness_score.h"
#include "platform/ascii_text.h"
#include "text/number_text.h"

namespace zelto {

// The coordinates become doubles before the subtraction, since the difference of two 32-bit values
// can overflow. Points 3 apart in x and 4 in y give d = 5, a ratio of 0.5 when maxDistance is 10.
// Beyond maxDistance the ratio passes 1, so callers put the result through BoundedScore.
double MapPointScore(const MapXY& a, const MapXY& b, double maxDistance, double exponent) {
  const double dx = static_cast<double>(a.x) - static_cast<double>(b.x);
  const double dy = static_cast<double>(a.y) - static_cast<double>(b.y);
  const double d = std::sqrt(dx * dx + dy * dy);
  return 100.0 - ShapePower(d / maxDistance, 1.0 / exponent) * 100.0;
}

double TextScore(const CSearchColumn& column, std::string_view cell) {
  if (!column.active) return 0.0;
  const std::string& t = column.targetValue.text;
  switch (column.kind) {
    case TargetKind::kPartialMatch: {
      // Only the cell is folded; the target and the map keys are compared as they stand, so they
      // must already be in upper case.
      ToUpperAsciiInto(cell, column.scratch);
      const std::string_view v = column.scratch;
      const bool contains = v.find(t) != std::string_view::npos;
      if (!column.hasValueMap) return contains ? 100.0 : 0.0;
      if (column.operatorSet) {
        return ((contains && column.operatorCode == 0) || (!contains && column.operatorCode == 1))
                   ? 100.0
                   : 0.0;
      }
      const MapXY* target = column.FindTargetPoint();
      if (target == nullptr) return contains ? 100.0 : 0.0;
      double best = 0.0;
      // A cell may contain several keys, and the nearest to the target wins. With none it scores
      // 0, even if it contains the target text.
      for (const auto& [key, point] : column.upperKeys) {
        if (v.find(key) == std::string_view::npos) continue;
        best = std::max(
            best, BoundedScore(MapPointScore(point, *target, column.maxDistance, column.exponent)));
      }
      return best;
    }
    case TargetKind::kExactMatch: {
      if (!column.textCondition) return 0.0;
      if (!column.hasValueMap) return EqualsIgnoreCase(t, cell) ? 100.0 : 0.0;
      if (column.operatorSet) {
        const bool equal = EqualsIgnoreCase(t, cell);
        return ((equal && column.operatorCode == 0) || (!equal && column.operatorCode == 1)) ? 100.0
                                                                                             : 0.0;
      }
      const MapXY* target = column.FindTargetPoint();
      // Both texts need a point on the map; if either has none, equality decides.
      if (target != nullptr) {
        const MapXY* value = column.FindPoint(cell);
        if (value != nullptr) {
          return BoundedScore(MapPointScore(*value, *target, column.maxDistance, column.exponent));
        }
      }
      return EqualsIgnoreCase(t, cell) ? 100.0 : 0.0;
    }
    case TargetKind::kZipCode:
      return ZipScore(LeadingDecimal(cell) - LeadingDecimal(t), column.exponent);
    default:
      return 0.0;
  }
}

}  // namespace zelto
