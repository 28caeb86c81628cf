// Conditions that narrow one column to the rows that can rank well, estimated from the column's
// histogram: a bucket range around the target for numbers, dates, times and zip codes, a list of
// the best-scoring values for text columns with a value map, and the plain partial or exact match
// of a text target, whose selectivity the caller measures with a COUNT statement. Each histogram
// builder has a widening form that starts from where the previous one stopped and takes in more
// buckets or values by the column's widening step.
//
// The builders keep their working state in the column's histogram (taken bucket range, cutoff
// score, widening step, last condition, score levels of the buckets); that state lives for one
// search and is never stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/search_column.h"
#include "model/histogram.h"

namespace zelto {

// A column's condition and the number of rows it is judged to select. The widening builders use
// the count as a flag instead: 1 when the column cannot widen further, else 0.
struct ColumnCondition {
  std::string text;
  std::int32_t count = 0;
};

// Range condition for `wanted` rows (non-text columns). The start bucket is the last one for
// "More is Best", the first for "Less is Best", otherwise the bucket that holds the target (a
// target outside every bucket but at or beyond a bound of the column's range starts at that end).
// The range grows by one bucket down and one up per step until its rows reach `wanted`. No
// condition (count 0) when no bucket starts it or every bucket together holds fewer rows.
// Remembers the taken range and, as cutoff, the closeness score of the range's leading edge.
ColumnCondition FirstRangeCondition(const CSearchColumn& column, CZHistogram& histogram,
                                    std::int64_t wanted, int thresholdRank);

// Widens the remembered range by the column's step: buckets are taken in on both sides until the
// closeness score of the new edge falls below cutoff - step (or below 0) or every bucket is taken.
// No condition and count 1 when no range was taken or the range now covers every bucket.
ColumnCondition WidenRangeCondition(const CSearchColumn& column, CZHistogram& histogram,
                                    int thresholdRank);

// Scores every bucket value of a text column by text closeness and groups the buckets by integer
// score (each bucket's working score and group).
void GroupBucketsByScore(const CSearchColumn& column, CZHistogram& histogram);

// Value-list condition for `wanted` rows: the values of the score levels from 100 down, until the
// summed rows reach `wanted`. Remembers the last level as cutoff. No condition when no value is
// taken.
ColumnCondition FirstValueListCondition(const CSearchColumn& column, CZHistogram& histogram,
                                        std::int64_t wanted);

// Widens the value list: every level from 100 down to the cutoff, then further levels while they
// are at least cutoff - step and above 0. A cutoff below 1 gives the previous condition again.
// Count 1 when the walk reached level 0.
ColumnCondition WidenValueListCondition(const CSearchColumn& column, CZHistogram& histogram);

// The texts. A range over buckets low..high (indices), written by the column's SQL type; the
// upper bound is inclusive when `high` is the last bucket.
std::string RangeConditionText(const CSearchColumn& column, const CZHistogram& histogram,
                               std::size_t low, std::size_t high);
// A value list: LIKE patterns joined with OR for partial matches, else one IN list.
std::string ValueListConditionText(const CSearchColumn& column,
                                   const std::vector<std::string>& values);
// The plain text target: name LIKE '%target%' for partial matches, else name IN('target').
std::string TextCountCondition(const CSearchColumn& column);
// The same match without regard to case, both sides upper-cased by the database:
// UPPER(name) LIKE UPPER('%target%'), else UPPER(name) IN(UPPER('target')).
std::string AnyCaseTextCountCondition(const CSearchColumn& column);

// The closeness score of a histogram bound as a cell of the column would score, measured the way
// rows are scored (numbers, day numbers, clock seconds, zip-code distance).
double BoundScore(const CSearchColumn& column, const SCValue& bound, int thresholdRank);

}  // namespace zelto
