#include "engine/certified_preselect.h"

#include <cmath>

#include "engine/score_bounds.h"

namespace zelto {

namespace {

struct Term {
  std::size_t column = 0;
  ReachingValues values;
  double share = -1.0;  // estimated; -1 unknown
};

// The terms of the columns with a level above 0 that bound something.
std::vector<Term> Terms(const std::vector<CSearchColumn>& columns,
                        const std::vector<int>& cellTypes, const std::vector<double>& levels,
                        int thresholdRank) {
  std::vector<Term> terms;
  for (std::size_t i = 0; i < columns.size() && i < cellTypes.size(); ++i) {
    const CSearchColumn& c = columns[i];
    if (!c.active) continue;
    Term term;
    term.column = i;
    term.values = ValuesReaching(c, cellTypes[i], levels[i], thresholdRank);
    if (term.values.shape == ReachingValues::Shape::kAll) continue;
    term.share = EstimatedShare(c, cellTypes[i], term.values);
    terms.push_back(std::move(term));
  }
  return terms;
}

RowCondition Join(const std::vector<CSearchColumn>& columns, const std::vector<int>& cellTypes,
                  const std::vector<Term>& terms, const ConditionStyle& style) {
  // The one condition left to an index: the smallest known share, when it is small enough.
  std::size_t indexed = terms.size();
  if (style.steerIndexes) {
    double best = style.indexShare;
    for (std::size_t k = 0; k < terms.size(); ++k) {
      if (terms[k].share >= 0 && terms[k].share < best) {
        best = terms[k].share;
        indexed = k;
      }
    }
  }
  RowCondition out;
  for (std::size_t k = 0; k < terms.size(); ++k) {
    const Term& term = terms[k];
    const std::string text = ReachingCondition(columns[term.column], cellTypes[term.column],
                                               term.values, style.steerIndexes && k != indexed);
    if (text.empty()) continue;
    if (!out.text.empty()) out.text += " AND ";
    out.text += text;
    ++out.boundedColumns;
    if (style.steerIndexes && k == indexed) {
      out.indexed = true;
      out.indexedShare = term.share;
    }
    if (term.share >= 0) out.estimatedShare *= term.share;
  }
  return out;
}

}  // namespace

std::vector<double> LevelsForRank(const std::vector<CSearchColumn>& columns, double rank) {
  double total = 0.0;
  for (const CSearchColumn& c : columns) {
    if (c.active && c.importance > 0) total += c.importance;
  }
  std::vector<double> levels(columns.size(), 0.0);
  if (total <= 0.0) return levels;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const CSearchColumn& c = columns[i];
    if (!c.active || c.importance <= 0) continue;
    // The other columns give at most 100 each: s*W <= level*w + (W - w)*100.
    levels[i] = (rank * total - (total - c.importance) * 100.0) / c.importance;
  }
  return levels;
}

RowCondition RowsReachingRank(const std::vector<CSearchColumn>& columns,
                              const std::vector<int>& cellTypes, double rank, int thresholdRank,
                              const ConditionStyle& style) {
  const std::vector<Term> terms =
      Terms(columns, cellTypes, LevelsForRank(columns, rank), thresholdRank);
  RowCondition out = Join(columns, cellTypes, terms, style);

  // Some column scores at least `rank`: only a bound when every active column can say where.
  if (!(rank > 0.0)) return out;
  std::string either;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const CSearchColumn& c = columns[i];
    if (!c.active) continue;
    if (i >= cellTypes.size()) return out;
    const ReachingValues values = ValuesReaching(c, cellTypes[i], rank, thresholdRank);
    const std::string text = ReachingCondition(c, cellTypes[i], values, style.steerIndexes);
    if (text.empty()) return out;  // this column may reach on any value
    if (!either.empty()) either += " OR ";
    either += text;
  }
  if (either.empty()) return out;
  if (!out.text.empty()) out.text += " AND ";
  out.text += "(" + either + ")";
  return out;
}

double HopefulRank(const std::vector<CSearchColumn>& columns, const std::vector<int>& cellTypes,
                   int thresholdRank, double wantedRows, double tableRows) {
  for (double rank = 99.5; rank > 0.0; rank -= 0.5) {
    double share = 1.0;
    bool known = false;
    for (const Term& term :
         Terms(columns, cellTypes, LevelsForRank(columns, rank), thresholdRank)) {
      if (term.share < 0) continue;
      share *= term.share;
      known = true;
    }
    if (known && share * tableRows >= wantedRows) return rank;
  }
  return 0.0;
}

}  // namespace zelto
