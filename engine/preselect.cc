#include "engine/preselect.h"

#include <algorithm>

#include "engine/histogram_condition.h"
#include "engine/sql_text.h"

namespace zelto {

namespace {

constexpr int kMost = 32;

// How a candidate column builds its condition.
enum class Builder {
  kNone,       // not a candidate
  kRange,      // a non-text column with a histogram
  kValueList,  // a text column with a histogram and a value map whose target is a key of it
  kCount,      // any other text column: a plain match, measured with COUNT
};

struct Item {
  std::int32_t count = 0;
  std::string condition;
  std::int32_t importance = 0;
  bool used = false;
};

bool IsText(const CSearchColumn& c) { return IsTextColumn(c.sqlType, c.kind); }

Builder BuilderOf(const CSearchColumn& c) {
  if (!c.active) return Builder::kNone;
  const bool text = IsText(c);
  if (!text) return c.histogram != nullptr ? Builder::kRange : Builder::kNone;
  if (c.histogram != nullptr && c.hasValueMap &&
      (c.kind == TargetKind::kPartialMatch || c.kind == TargetKind::kExactMatch) &&
      c.FindPoint(c.targetValue.text) != nullptr) {
    return Builder::kValueList;
  }
  return Builder::kCount;
}

// Items ascending by count; a new item goes after the last item with a smaller count.
void InsertItem(std::vector<Item>& items, Item item) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].count < item.count) at = i + 1;
  }
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
}

// The combination passes: the lead item (highest importance) OR-ed with the other items that are
// selective enough; items that the pass has moved to the OR side must be very selective.
std::string Combine(std::vector<Item>& items, std::int64_t wanted, int rowsToSearch,
                    std::size_t& lead) {
  lead = 0;
  for (std::size_t i = 1; i < items.size(); ++i) {
    if (items[i].importance > items[lead].importance) lead = i;
  }
  items[lead].used = true;
  const std::int64_t fifth = rowsToSearch / 5;
  const std::int64_t tenth = rowsToSearch / 10;
  std::string result = items[lead].condition;
  std::string previous;
  bool first = true;
  for (std::size_t r = 0; wanted >= items[lead].count && r < items.size(); ++r) {
    std::string text;
    bool orSwitch = false;
    bool opened = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const Item& item = items[i];
      if (item.used) continue;
      if (item.count > fifth) continue;
      if (i < r) {
        if (item.count > tenth) continue;
        orSwitch = true;
      }
      if (text.empty()) {
        text = item.condition;
      } else if (orSwitch) {
        text += "OR " + item.condition;
      } else {
        if (!opened) {
          text = "(" + text;
          opened = true;
        }
        text += "AND " + item.condition;
      }
    }
    result = text.empty() ? items[lead].condition
                          : items[lead].condition + "OR " + text + (opened ? ")" : "");
    if (!first && result == previous) break;
    previous = result;
    first = false;
  }
  return result;
}

// Joins the column conditions of one second-stage pass: "AND " between histogram conditions,
// "OR " next to a plain text condition of a column without value map.
std::string JoinPass(const std::vector<CSearchColumn>& columns,
                     const std::vector<std::string>& texts) {
  std::string joined;
  int previous = -1;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (texts[i].empty()) continue;
    if (previous >= 0) {
      const CSearchColumn& p = columns[static_cast<std::size_t>(previous)];
      const CSearchColumn& c = columns[i];
      const bool plain = (IsText(p) && !p.hasValueMap) || (IsText(c) && !c.hasValueMap);
      joined += plain ? "OR " : "AND ";
    }
    joined += texts[i];
    previous = static_cast<int>(i);
  }
  return joined;
}

}  // namespace

int WantedCount(const PreselectSettings& s) {
  if (s.rowsToSearch < s.preselectMinimum) return s.rowsToSearch;
  return std::max(s.rowLimit, s.preselectMinimum);
}

int WideningStep(int highestImportance, int importance) {
  if (importance <= 0) return 1;
  int step = 1;  // a ratio that is not a power of two up to 32 leaves the step at its least
  switch (highestImportance / importance) {
    case 1:
      step = 5;
      break;
    case 2:
      step = 10;
      break;
    case 4:
      step = 15;
      break;
    case 8:
      step = 20;
      break;
    case 16:
      step = 25;
      break;
    case 32:
      step = 30;
      break;
    default:
      break;
  }
  return std::clamp(step, 1, 32);
}

PreselectResult BuildPreselection(std::vector<CSearchColumn>& columns,
                                  const PreselectSettings& settings, const RowCounter& countRows) {
  PreselectResult result;
  const std::int64_t wanted = WantedCount(settings);
  result.wanted = static_cast<int>(wanted);
  const int threshold = settings.thresholdRank;

  // Most-only flag and widening steps of the columns with a histogram.
  int highest = 0;
  bool mostOnly = true;
  for (const CSearchColumn& c : columns) {
    if (!c.active || c.histogram == nullptr) continue;
    highest = std::max(highest, static_cast<int>(c.importance));
    if (c.importance != kMost) mostOnly = false;
  }
  result.mostOnly = mostOnly;
  std::vector<Builder> builders(columns.size(), Builder::kNone);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    CSearchColumn& c = columns[i];
    builders[i] = BuilderOf(c);
    if (builders[i] == Builder::kNone) continue;
    c.conditionText.clear();
    c.conditionCount = 0;
    if (CZHistogram* h = c.histogram) {
      h->clearWorkingState();
      h->step = WideningStep(highest, c.importance);
    }
  }

  // First stage: each candidate's own condition; the ones that select rows become items.
  std::vector<Item> items;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    CSearchColumn& c = columns[i];
    ColumnCondition condition;
    switch (builders[i]) {
      case Builder::kNone:
        continue;
      case Builder::kRange:
        condition = FirstRangeCondition(c, *c.histogram, wanted, threshold);
        break;
      case Builder::kValueList: {
        CZHistogram& h = *c.histogram;
        GroupBucketsByScore(c, h);
        condition = FirstValueListCondition(c, h, wanted);
        break;
      }
      case Builder::kCount: {
        // Rows are scored without regard to case, but '=', IN and (on some databases) LIKE
        // compare case-sensitively. The plain condition comes first: it can use an index and
        // matches whenever the target is typed as stored. Only when it finds no row is the
        // count taken again with both sides upper-cased, so that a target typed in another case
        // still narrows, and keeps its score, instead of being taken for one that matches no row.
        std::string text = TextCountCondition(c);
        std::optional<int> count = countRows(text);
        if (count && *count <= 0) {
          text = AnyCaseTextCountCondition(c);
          count = countRows(text);
        }
        if (!count) break;  // the statement failed: no narrowing by this column
        if (*count <= 0) {
          c.textCondition = false;  // the target matches no row
          break;
        }
        condition = {text, *count};
        break;
      }
    }
    c.conditionText = condition.text;
    c.conditionCount = condition.count;
    if (condition.count != 0 && !condition.text.empty()) {
      InsertItem(items, {condition.count, condition.text, c.importance, false});
    }
  }
  if (items.empty()) return result;  // pre-selection count 0, no condition

  std::size_t lead = 0;
  const std::string first = Combine(items, wanted, settings.rowsToSearch, lead);
  const std::int32_t firstCount = items[lead].count;

  // Decision.
  int active = 0;
  bool anyText = false, leadingNonText = false, allMappedText = true;
  for (const CSearchColumn& c : columns) {
    if (!c.active) continue;
    ++active;
    const bool text = IsText(c);
    if (!text && !anyText) leadingNonText = true;
    if (text) anyText = true;
    if (!text || !c.hasValueMap) allMappedText = false;
  }
  const bool allNonText = !anyText;

  if (firstCount < wanted && (firstCount == 0 || active != 1 || leadingNonText)) {
    if (first.empty() || allNonText) return result;
    if (!allMappedText) {
      // Second stage: widen the histogram conditions until the first-stage condition or the
      // widened one together select enough rows.
      for (CSearchColumn& c : columns) {
        if (c.active && (!IsText(c) || !c.hasValueMap)) c.conditionCount = 0;
      }
      std::vector<std::string> texts(columns.size());
      std::string previous;
      std::string counted;
      int lastCount = 0;
      for (int pass = 0;; ++pass) {
        bool progressed = pass == 0;
        for (std::size_t i = 0; i < columns.size(); ++i) {
          CSearchColumn& c = columns[i];
          if (builders[i] == Builder::kNone) continue;
          if (pass == 0 || builders[i] == Builder::kCount) {
            texts[i] = c.conditionText;  // the first-stage condition as built
            continue;
          }
          if (c.importance == kMost && !mostOnly) continue;  // keeps its earlier condition
          CZHistogram& h = *c.histogram;
          const int lowBefore = h.takenLow, highBefore = h.takenHigh;
          const double cutoffBefore = h.cutoff;
          ColumnCondition widened = builders[i] == Builder::kRange
                                        ? WidenRangeCondition(c, h, threshold)
                                        : WidenValueListCondition(c, h);
          if (h.takenLow != lowBefore || h.takenHigh != highBefore || h.cutoff != cutoffBefore) {
            progressed = true;
          }
          texts[i] = widened.text;
          c.conditionCount = widened.count;
        }
        const std::string second = JoinPass(columns, texts);
        if (second.empty()) break;
        if (second != previous && second != first) {
          const std::optional<int> count = countRows("(" + first + ") OR (" + second + ")");
          if (!count) {  // the statement failed: the search goes on without this narrowing
            counted.clear();
            lastCount = 0;
            break;
          }
          counted = second;
          lastCount = *count;
          if (lastCount >= wanted) break;
        }
        if (!progressed) break;  // no column can widen any further
        previous = second;
      }
      if (!counted.empty() && lastCount >= wanted) {
        result.used = true;
        result.condition = "(" + first + ") OR (" + counted + ")";
        result.count = lastCount;
      }
      return result;
    }
    if (firstCount == 0) return result;
  }
  result.used = true;
  result.condition = first;
  result.count = firstCount;
  return result;
}

}  // namespace zelto
