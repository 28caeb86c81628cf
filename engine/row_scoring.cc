/*
 * Scores a fetched row cell by cell, then derives its rank from the finished scores. Search
 * columns and result columns are paired by position, so both lists must be in the same order. The
 * row must arrive with its buffer filled and room for one score per result column.
 */
#include "engine/row_scoring.h"

#include <algorithm>
#include <cmath>

#include "engine/closeness_score.h"
#include "engine/row_rank.h"
#include "engine/text_score.h"

namespace zelto {

namespace {

double DateTimeScore(const CSearchColumn& c, const Cell& cell, int thresholdRank) {
  const DbTimestamp& m = cell.moment;
  std::uint32_t day = 0;
  double clock = 0.0;
  // A time cell has no date and keeps day 0; a date cell has no clock and counts as midnight.
  if (cell.kind != CellKind::kTime) day = ZTime::JulianDay(m.month, m.day, m.year);
  if (cell.kind != CellKind::kDate) clock = m.hour * 3600.0 + m.minute * 60.0 + m.second;
  double v = 0, t = 0, lo = 0, hi = 0, range = 0;
  switch (c.typeCode) {
    case kTypeDate:
      v = day, t = c.targetDay, lo = c.lowDay, hi = c.highDay;
      // CurveOf in engine/score_bounds.cc uses the same fallback width; the two must agree, or its
      // conditions would not match these scores.
      range = c.rangeWidth > 0 ? c.rangeWidth : 3652.0;
      break;
    case kTypeTime:
      v = clock, t = c.targetClock, lo = c.lowClock, hi = c.highClock, range = 86400.0;
      break;
    case kTypeDateTime:
      lo = c.lowDay, hi = c.highDay;
      if (c.targetDay != 0) {
        v = day, t = c.targetDay;
        // The clock counts as a fraction of a day, noon adding 43200 / 86400 = 0.5. When the
        // target has no time, the cell's clock is ignored and all moments of one day score alike.
        if (c.targetHasTime) {
          v += clock / 86400.0;
          t += c.targetClock / 86400.0;
        }
        range = c.rangeWidth > 0 ? c.rangeWidth : 3652.0;
      } else {
        v = clock, t = c.targetClock, range = 86400.0;
      }
      break;
    default:
      return 0.0;
  }
  return ClosenessScore(v, t, c.exponent, lo, hi, range, c.kind, thresholdRank);
}

}  // namespace

double CellScore(const CSearchColumn& c, const Cell& cell, int thresholdRank) {
  switch (cell.kind) {
    case CellKind::kText:
    case CellKind::kLongText:
      return cell.isNull ? kNullScore : TextScore(c, cell.text);
    case CellKind::kDate:
    case CellKind::kTime:
    case CellKind::kTimestamp:
      return cell.isNull ? kNullScore : DateTimeScore(c, cell, thresholdRank);
    case CellKind::kNumber: {
      if (cell.isNull) return kNullScore;
      const double value = cell.number;
      // NaN compares false with both bounds, so it needs its own test.
      if (value < c.minimum.number || value > c.maximum.number || std::isnan(value)) return 0.0;
      return ClosenessScore(value, c.targetValue.number, c.exponent, c.minimum.number,
                            c.maximum.number, c.rangeWidth, c.kind, thresholdRank);
    }
    default:
      return 0.0;  // binary and unknown types are not scored
  }
}

void ScoreRow(const std::vector<CSearchColumn>& columns, const std::vector<DbColumn>& resultColumns,
              int thresholdRank, RankedRow& row) {
  const std::size_t count = std::min(columns.size(), resultColumns.size());
  for (std::size_t i = 0; i < count; ++i) {
    const CSearchColumn& c = columns[i];
    row.scores[i] =
        c.active ? CellScore(c, ReadCell(row.buffer, resultColumns[i]), thresholdRank) : 0.0;
  }
  // Rows are reused from the store's free list, so scores left from an earlier row must be
  // overwritten.
  for (std::size_t i = count; i < resultColumns.size(); ++i) row.scores[i] = 0.0;
  const RowRank rank = ComputeRowRank(columns, row.scores);
  row.integerRank = rank.integerRank;
  // Unranked rows share bucket 0 with ranked ones, and that bucket is ordered by exact rank, so
  // theirs is set to 0.
  row.rank = rank.integerRank < 0 ? 0.0 : rank.rank;
}

}  // namespace zelto
