#include "engine/certified_preselect.h"

#include <algorithm>
#include <cmath>

#include "engine/rank_estimate.h"
#include "text/number_text.h"

namespace zelto {

namespace {

struct Term {
  std::size_t column = 0;
  ReachingValues values;
  double share = 1.0;  // estimated
};

bool Indexed(const ConditionStyle& style, std::size_t column) {
  return style.indexed.empty() || (column < style.indexed.size() && style.indexed[column]);
}

// Whether an index on the column can read the set: a range of values or a list of texts.
bool IndexCanRead(const ReachingValues& v) {
  return v.shape == ReachingValues::Shape::kInterval || v.shape == ReachingValues::Shape::kTexts;
}

// What reading the term's rows through an index costs, the whole table costing 1.
double IndexCost(const Term& term, const ConditionStyle& style) {
  return term.share *
         (term.values.shape == ReachingValues::Shape::kTexts ? style.listCost : style.rangeCost);
}

// The terms of the active columns whose values at `levels` bound something.
std::vector<Term> Terms(const std::vector<CSearchColumn>& columns,
                        const std::vector<int>& cellTypes, const std::vector<double>& levels,
                        int thresholdRank, double tableRows) {
  std::vector<Term> terms;
  for (std::size_t i = 0; i < columns.size() && i < cellTypes.size(); ++i) {
    const CSearchColumn& c = columns[i];
    if (!c.active) continue;
    Term term;
    term.column = i;
    term.values = ValuesReaching(c, cellTypes[i], levels[i], thresholdRank);
    if (term.values.shape == ReachingValues::Shape::kAll) continue;
    term.share = ShareOfValues(c, cellTypes[i], term.values, tableRows);
    terms.push_back(std::move(term));
  }
  return terms;
}

// The weighted sum of the columns' best scores, band by band, that a row can still reach: each
// active column's scores from its level up to 100 in kBands bands, a cell counted at the top of
// the band it falls in (a NULL cell at its null score, or 100 when it is left out of the rank).
// A row of rank `rank` or more has a sum of at least `rank`, however its cells fall in their bands,
// so the condition holds every such row and, the bands being narrow, few others. `loss` is the
// most rank points a row's sum can exceed its rank by.
constexpr int kBands = 12;

std::string Points(double points) { return NumberText(std::ceil(points * 1e6) / 1e6); }

std::string BandedBound(const std::vector<CSearchColumn>& columns,
                        const std::vector<int>& cellTypes, const std::vector<double>& levels,
                        double rank, int thresholdRank, const ConditionStyle& style, double& loss) {
  loss = 0.0;
  double total = 0.0;
  int active = 0;
  for (const CSearchColumn& c : columns) {
    if (c.active && c.importance > 0) total += c.importance, ++active;
  }
  if (active < 2 || total <= 0.0) return std::string();
  const TermStyle termStyle{style.dialect, true};
  std::string sum;
  double fixed = 0.0;  // the points of columns without bands
  for (std::size_t i = 0; i < columns.size() && i < cellTypes.size(); ++i) {
    const CSearchColumn& c = columns[i];
    if (!c.active || c.importance <= 0) continue;
    const double weight = c.importance / total;
    const double lowest = std::clamp(levels[i], 0.0, 100.0);
    std::string cases;
    std::string previous;
    std::vector<std::string> listed;  // texts caught by the bands above
    double below = 100.0;  // the top of the band a cell below the last condition falls in
    for (int band = 1; band <= kBands; ++band) {
      const double level = 100.0 - (100.0 - lowest) * band / kBands;
      ReachingValues values = ValuesReaching(c, cellTypes[i], level, thresholdRank);
      if (values.shape == ReachingValues::Shape::kAll) break;  // any value may reach this band
      values.nullReaches = false;                              // NULL cells come first
      // Of texts, only those the bands above did not catch: each cell is compared once per text.
      std::vector<std::string> fresh;
      for (const std::string& t : values.texts) {
        if (std::find(listed.begin(), listed.end(), t) == listed.end()) fresh.push_back(t);
      }
      listed.insert(listed.end(), fresh.begin(), fresh.end());
      const bool texts = values.shape == ReachingValues::Shape::kTexts ||
                         values.shape == ReachingValues::Shape::kContaining;
      if (texts && fresh.empty()) values.shape = ReachingValues::Shape::kNone;
      if (texts) values.texts = std::move(fresh);
      std::string condition;
      if (values.shape != ReachingValues::Shape::kNone) {
        condition = ReachingCondition(c, cellTypes[i], values, termStyle);
        if (condition.empty()) break;  // not written: the cells left may score up to `below`
      }
      const double top = below;
      below = level;
      // No cell reaches the band, or the same cells as the band above: nothing new is caught.
      if (condition.empty() || condition == previous) continue;
      previous = condition;
      cases += " WHEN " + condition + " THEN " + Points(weight * top);
    }
    if (cases.empty()) {
      fixed += weight * below;
      continue;
    }
    const double nullPoints = weight * (c.nullScore < 0 ? 100.0 : std::min(c.nullScore, 100));
    if (!sum.empty()) sum += " + ";
    sum += "(CASE WHEN " + c.name + " IS NULL THEN " + Points(nullPoints) + cases + " ELSE " +
           Points(weight * below) + " END)";
    loss += weight * (100.0 - lowest) / kBands;
  }
  if (sum.empty()) return std::string();
  const double needed = std::floor((rank - fixed) * 1e6 - 1.0) / 1e6;
  return "(" + sum + ") >= " + NumberText(needed);
}

}  // namespace

// With weights 3 and 1 and rank 90, the levels are (360 - 100) / 3 = 86.7 and (360 - 300) / 1 =
// 60. At rank 70 the lighter column gets -20: the row can reach the rank even if that column
// scores 0.
std::vector<double> LevelsForRank(const std::vector<CSearchColumn>& columns, double rank) {
  double total = 0.0;
  for (const CSearchColumn& c : columns) {
    if (c.active && c.importance > 0) total += c.importance;
  }
  std::vector<double> levels(columns.size(), 0.0);
  // Without any positive weight the levels stay 0, and the division below is never reached.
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
  const std::vector<double> levels = LevelsForRank(columns, rank);
  std::vector<Term> terms = Terms(columns, cellTypes, levels, thresholdRank, style.tableRows);

  // Some column scores at least `rank`: only a bound when every active column can say where.
  std::vector<Term> either;
  bool eitherBounds = rank > 0.0;
  for (std::size_t i = 0; eitherBounds && i < columns.size(); ++i) {
    const CSearchColumn& c = columns[i];
    if (!c.active) continue;
    if (i >= cellTypes.size()) {
      eitherBounds = false;
      break;
    }
    Term term;
    term.column = i;
    term.values = ValuesReaching(c, cellTypes[i], rank, thresholdRank);
    term.share = ShareOfValues(c, cellTypes[i], term.values, style.tableRows);
    // A column that may reach on any value, or whose condition cannot be written, bounds nothing.
    if (ReachingCondition(c, cellTypes[i], term.values, TermStyle{style.dialect, false}).empty()) {
      eitherBounds = false;
      break;
    }
    either.push_back(std::move(term));
  }
  eitherBounds = eitherBounds && !either.empty();

  // The one condition left to an index (SQLite): the smallest estimated share, when small enough.
  const bool steer = style.dialect == SqlDialect::kSqlite;
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t indexedTerm = kNone;
  bool indexedEither = false;
  double best = 1.0;  // reading the table
  double bestShare = 1.0;
  if (steer) {
    for (std::size_t k = 0; k < terms.size(); ++k) {
      if (IndexCanRead(terms[k].values) && Indexed(style, terms[k].column) &&
          IndexCost(terms[k], style) < best) {
        best = IndexCost(terms[k], style);
        bestShare = terms[k].share;
        indexedTerm = k;
      }
    }
    if (eitherBounds) {
      double cost = 0.0, share = 0.0;
      bool readable = true;
      for (const Term& t : either) {
        readable = readable && IndexCanRead(t.values) && Indexed(style, t.column);
        cost += IndexCost(t, style);
        share += t.share;
      }
      if (readable && cost < best) {
        best = cost;
        bestShare = share;
        indexedTerm = kNone;
        indexedEither = true;
      }
    }
  }

  // The index's condition first, then the others, the fewest rows first: a row fails early.
  std::vector<std::size_t> order(terms.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if ((a == indexedTerm) != (b == indexedTerm)) return a == indexedTerm;
    return terms[a].share < terms[b].share;
  });

  RowCondition out;
  out.readCost = best;
  double product = 1.0;
  for (std::size_t k : order) {
    const Term& term = terms[k];
    const TermStyle termStyle{style.dialect, steer && k != indexedTerm};
    const std::string text =
        ReachingCondition(columns[term.column], cellTypes[term.column], term.values, termStyle);
    if (text.empty()) continue;
    if (!out.text.empty()) out.text += " AND ";
    out.text += text;
    ++out.boundedColumns;
    if (k == indexedTerm) {
      out.indexed = true;
      out.indexedShare = term.share;
      out.indexedText = text;
    }
    product *= term.share;
  }
  out.estimatedShare = product;

  // The bands' sum, when the rank needs more than one column.
  double loss = 0.0;
  const std::string banded =
      rank > 0.0 && style.bandSum
          ? BandedBound(columns, cellTypes, levels, rank, thresholdRank, style, loss)
          : std::string();
  if (!banded.empty()) {
    if (!out.text.empty()) out.text += " AND ";
    out.text += banded;
    out.estimatedShare =
        std::min(product, EstimatedShareReaching(columns, cellTypes, rank - loss / 2, thresholdRank,
                                                 style.tableRows));
  }
  if (!eitherBounds) return out;

  std::string clause;
  for (const Term& t : either) {
    if (!clause.empty()) clause += " OR ";
    clause += ReachingCondition(columns[t.column], cellTypes[t.column], t.values,
                                TermStyle{style.dialect, steer && !indexedEither});
  }
  if (!out.text.empty()) out.text += " AND ";
  out.text += "(" + clause + ")";
  if (indexedEither) {
    out.indexed = true;
    out.indexedShare = bestShare;
    out.indexedText = clause;
  }
  // The rows of the clause within the levels: some column at the rank, the others at their levels.
  double share = 0.0;
  for (const Term& t : either) {
    double rest = t.share;
    for (const Term& term : terms) {
      if (term.column != t.column) rest *= term.share;
    }
    share += rest;
  }
  out.estimatedShare = std::min(out.estimatedShare, share);
  return out;
}

}  // namespace zelto
