/*
 * Turns a table survey into a search project, or brings the survey's figures into a project that
 * already exists. SurveyOptionsFor gives the options to run the survey with; after that,
 * DesignProject needs a survey that SurveyProblems has passed, while RefreshProject makes that
 * check itself. Both paths meet in HistogramFor, which picks one of the survey's histograms by
 * column class and target kind, and in SetHistogram, which stores it and files its note under the
 * column's name. The rank column sits at index 0 of the grid, so the loops over a project's table
 * columns start at 1.
 */
#include "tools/zelto_project/project_design.h"

#include <algorithm>
#include <limits>

#include "engine/sql_types.h"
#include "model/column_names.h"
#include "model/grades.h"
#include "platform/ascii_text.h"

namespace zelto {

namespace {

// The kind code a bucket stores.
std::int16_t StoredKindCode(TargetKind kind) { return static_cast<std::int16_t>(kind); }

// A text column that holds zip codes: its name says so and every value starts with a number.
bool LooksLikeZipCode(const ColumnSurvey& column) {
  // zipLeftOut is also 0 when the survey tallied no zip codes for the column, so the histogram
  // test must go with it. A single row such as "unknown" is enough to make the column an
  // exact-match text instead.
  return column.columnClass == ColumnClass::kText && LooksLikeZipName(column.name) &&
         column.zip.histogram != nullptr && column.zipLeftOut == 0;
}

// Binary and unsupported columns have no case of their own and end as kTypeNone.
std::int32_t DataTypeOf(ColumnClass c) {
  switch (c) {
    case ColumnClass::kNumber:
      return kTypeNumeric;
    case ColumnClass::kDate:
      return kTypeDate;
    case ColumnClass::kTime:
      return kTypeTime;
    case ColumnClass::kTimestamp:
      return kTypeDateTime;
    case ColumnClass::kText:
      return kTypeText;
    case ColumnClass::kMemo:
      return kTypeMemo;
    default:
      return kTypeNone;
  }
}

std::string KindName(TargetKind kind) { return std::string(kTargetKindNames.Name(kind)); }
std::string FormatName(FormatCodes code) { return std::string(kFormatNames.Name(code)); }

// The survey's histogram with the buckets of `kind`.
BuiltHistogram Surveyed(const SurveyedHistogram& surveyed, TargetKind kind) {
  // The caller must have checked that the histogram is not null. The survey shares it, const and
  // with a placeholder kind code, among its copies, so the kind is written into a new copy and the
  // survey stays usable for another project.
  BuiltHistogram built;
  built.histogram = CopyWithKind(*surveyed.histogram, StoredKindCode(kind));
  built.note = surveyed.note;
  return built;
}

// The histogram a column gets for its class and target kind; null for columns without one (long
// text, binary). Range buckets of an unknown kind store "Target is Best", value buckets "STRING
// LOOKUP".
BuiltHistogram HistogramFor(const ColumnSurvey& column, TargetKind kind) {
  BuiltHistogram none;
  if (IsRangeClass(column.columnClass) && column.range.histogram != nullptr) {
    return Surveyed(column.range, kind == TargetKind::kUnknown ? TargetKind::kTargetIsBest : kind);
  }
  // A range column without a histogram ends here too, since it is not text.
  if (column.columnClass != ColumnClass::kText) return none;
  // Zip buckets exist only if the survey's zipColumn chose this column. For a project whose
  // designer made some other column a zip code, that takes options from SurveyOptionsFor called
  // with the project.
  if (kind == TargetKind::kZipCode && column.zip.histogram != nullptr) {
    BuiltHistogram built = Surveyed(column.zip, kind);
    // The kind is kept although some rows fit no bucket, and the note tells the designer how many.
    // With 3 such rows and an earlier note "x", the result is "x; 3 rows whose zip code does not
    // start with a number are in no bucket".
    if (column.zipLeftOut > 0) {
      std::string text = std::to_string(column.zipLeftOut) +
                         " rows whose zip code does not start with a number are in no bucket";
      built.note = built.note.empty() ? text : built.note + "; " + text;
    }
    return built;
  }
  if (column.values.histogram == nullptr) return none;
  return Surveyed(column.values, kind == TargetKind::kUnknown ? TargetKind::kExactMatch : kind);
}

// A null histogram is stored as well, so a refresh leaves no outdated buckets behind. The column's
// name must be set before the call because the note is filed under it; an empty note makes no
// entry.
void SetHistogram(CZeltoColumn& target, BuiltHistogram built, DesignNotes& notes) {
  target.histogram = std::move(built.histogram);
  if (!built.note.empty()) notes.histogramNotes[target.name] = built.note;
}

// It gets a heading but no name, as no table column lies behind it.
std::shared_ptr<CZeltoColumn> RankColumn() {
  auto rank = std::make_shared<CZeltoColumn>();
  rank->heading = "Rank";
  rank->alignment = 1;
  rank->headingAlignment = 1;
  rank->displayFlags = 5;  // grade symbol and rank number
  rank->showTargetInput = 0;
  rank->showImportanceInput = 0;
  rank->nullScore = 0;
  return rank;
}

// The order matters at the end: targetKind() chooses the histogram, so the switch must have set
// targetKindName before SetHistogram is called.
std::shared_ptr<CZeltoColumn> DesignColumn(const ColumnSurvey& s, DesignNotes& notes) {
  auto column = std::make_shared<CZeltoColumn>();
  CZeltoColumn& c = *column;
  c.name = s.name;
  c.heading = s.name;
  c.sqlType = s.sqlType;
  c.dataTypeName = DataTypeName(DataTypeOf(s.columnClass));
  c.minimum = s.minimum;
  c.maximum = s.maximum;
  c.importance = 8;
  // A NULL cell scores 0. The file has no way to say "the project default" (it would read back
  // as a score of 65534), so the value is written out.
  c.nullScore = 0;
  switch (s.columnClass) {
    case ColumnClass::kNumber:
      c.targetKindName = KindName(TargetKind::kTargetIsBest);
      // Only exact decimal types with digits after the point get a fixed format: a NUMERIC with 2
      // decimal digits shows 2 places, while integers and floating-point columns use the general
      // format. The test for more than 0 also keeps a negative scale out of the unsigned
      // precision.
      if (!sqltype::IsWholeNumberType(s.sqlType) && s.decimalDigits > 0 &&
          (s.sqlType == sqltype::kNumeric || s.sqlType == sqltype::kDecimal)) {
        c.formatName = FormatName(kFormatFixed);
        c.precision = static_cast<std::uint16_t>(s.decimalDigits);
      } else {
        c.formatName = FormatName(kFormatGeneralNumber);
      }
      break;
    case ColumnClass::kDate:
      c.targetKindName = KindName(TargetKind::kTargetIsBest);
      c.formatName = FormatName(kFormatDate);
      break;
    case ColumnClass::kTime:
      c.targetKindName = KindName(TargetKind::kTargetIsBest);
      c.formatName = FormatName(kFormatTime);
      break;
    case ColumnClass::kTimestamp:
      c.targetKindName = KindName(TargetKind::kTargetIsBest);
      c.formatName = FormatName(kFormatDateTime);
      break;
    case ColumnClass::kText:
      c.targetKindName =
          KindName(LooksLikeZipCode(s) ? TargetKind::kZipCode : TargetKind::kExactMatch);
      // The input field follows the column size between 10 and 40: a size of 5 gives 10, 25 stays
      // 25, and 255 gives 40. Clamping before the cast also means a huge size cannot wrap in 16
      // bits.
      c.inputWidth = static_cast<std::uint16_t>(std::clamp<std::uint32_t>(s.columnSize, 10, 40));
      break;
    case ColumnClass::kMemo:
      // Long texts are searched for a part of the text; a value histogram of them would not work
      // as character buckets, so they get none.
      c.targetKindName = KindName(TargetKind::kPartialMatch);
      c.inputWidth = 30;
      break;
    default:
      // Binary columns (pictures) are shown through links, not searched or listed.
      c.targetKindName = KindName(TargetKind::kNone);
      c.importance = 0;
      c.tableDisplayMode = 0;
      c.showTargetInput = 0;
      c.showImportanceInput = 0;
      c.minimum = SCValue();
      c.maximum = SCValue();
      break;
  }
  SetHistogram(c, HistogramFor(s, c.targetKind()), notes);
  return column;
}

}  // namespace

std::vector<std::string> SurveyProblems(const TableSurvey& survey,
                                        const std::vector<std::string>* only) {
  std::vector<std::string> problems;
  // Returns at once, since in an empty table each searched column would also be reported as
  // holding only NULL values.
  if (survey.rowCount == 0) {
    problems.push_back("table " + survey.tableName +
                       " has no rows: the ranges and histograms of its columns cannot be read");
    return problems;
  }
  for (const ColumnSurvey& column : survey.columns) {
    // A null `only` lets every column through, whereas an empty list lets none through. A table
    // column that the project does not use therefore cannot block a scan, even with an unsupported
    // type.
    if (only != nullptr && std::none_of(only->begin(), only->end(), [&](const std::string& name) {
          return EqualsIgnoreCase(name, column.name);
        })) {
      continue;
    }
    // The type is tested first because unsupported columns have a valueCount of 0 too and would
    // otherwise be reported as all NULL. Binary columns are never counted either, so the second
    // test excepts them.
    if (column.columnClass == ColumnClass::kUnsupported) {
      problems.push_back("column " + column.name + " of table " + survey.tableName +
                         " has SQL type " + std::to_string(column.reportedType) +
                         ", which the search can neither search nor show");
    } else if (column.columnClass != ColumnClass::kBinary && column.valueCount == 0) {
      problems.push_back("column " + column.name + " of table " + survey.tableName +
                         " holds only NULL values: it has no range or histogram");
    }
  }
  return problems;
}

// Entries are added to `notes` without clearing it first, whereas RefreshProject replaces its
// contents.
std::unique_ptr<CR7zeltoDoc> DesignProject(const TableSurvey& survey,
                                           const DesignSettings& settings, DesignNotes& notes) {
  auto project = std::make_unique<CR7zeltoDoc>();
  CR7zeltoDoc& p = *project;
  p.searchWithoutTargets = 1;
  // The minimum is taken in 64 bits before narrowing: 5,000,000,000 rows become 4,294,967,295,
  // where a bare cast would give 705,032,704.
  p.rowsToSearch = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(survey.rowCount, std::numeric_limits<std::uint32_t>::max()));
  p.pageTitle = "Search " + survey.tableName;
  p.projectInfo.infoText1 = survey.tableName;
  p.projectInfo.infoText2 = "Made by zelto-project init from table " + survey.tableName +
                            " of data source " + settings.dataSource;

  CZeltoGrid& g = p.grid;
  g.rowLimit = 25;
  g.minimumRank = 0;
  g.preselectMinimum = 300;
  g.displayFlagsDefault = 3;  // grade symbol and value
  g.nullScoreDefault = 0;
  g.headingAlignmentDefault = 1;
  g.alignmentDefaultNumeric = 2;
  g.alignmentDefaultOther = 0;
  g.precisionDefaults = {0xFFFF, 2, 2, 2, 2, 4};

  CZeltoConnection& connection = g.connection;
  connection.dataSource = settings.dataSource;
  connection.userId = settings.userId;
  connection.password = settings.password;
  connection.passwordStored = settings.password.empty() ? 0 : 1;
  connection.tableName = survey.tableName;

  // Must stay first: RefreshProject and SurveyOptionsFor take index 0 to be the rank column and
  // skip it.
  g.columns.push_back(RankColumn());
  for (const ColumnSurvey& column : survey.columns) {
    g.columns.push_back(DesignColumn(column, notes));
  }

  // Five grades, best first; the last takes every remaining rank.
  p.grades.symbolBaseName = kGradeSymbolBaseName;
  p.grades.symbolExtension = kGradeSymbolExtension;
  for (std::uint16_t threshold : {90, 75, 50, 25, 0}) {
    auto grade = std::make_shared<CGradeSymbol>();
    grade->threshold = threshold;
    p.grades.symbols.push_back(grade);
  }
  return project;
}

// Works in two passes. The first only gathers problems, and the second writes to the project once
// there are none, which is what keeps a refused project unchanged; `notes` is left alone in that
// case too.
bool RefreshProject(CR7zeltoDoc& project, const TableSurvey& survey, DesignNotes& notes,
                    std::vector<std::string>& problems) {
  problems.clear();
  std::vector<std::string> names;
  for (std::size_t i = 1; i < project.grid.columns.size(); ++i) {
    const CZeltoColumn& column = *project.grid.columns[i];
    if (!column.hasName()) continue;
    names.push_back(column.name);
    if (survey.find(column.name) == nullptr) {
      problems.push_back("column " + column.name + " of the project is not in table " +
                         survey.tableName);
    }
  }
  // SurveyProblems walks the survey's columns, so a project column missing from the table is
  // reported by the loop above and not a second time here.
  for (std::string& problem : SurveyProblems(survey, &names))
    problems.push_back(std::move(problem));
  if (!problems.empty()) return false;

  // Collected apart and moved into `notes` at the end, so notes from an earlier run do not linger.
  DesignNotes fresh;
  for (std::size_t i = 1; i < project.grid.columns.size(); ++i) {
    CZeltoColumn& column = *project.grid.columns[i];
    if (!column.hasName()) continue;
    // The lookup cannot give null here, because the first pass returned false if any name was
    // missing.
    const ColumnSurvey& s = *survey.find(column.name);
    column.sqlType = s.sqlType;
    column.minimum = s.minimum;
    column.maximum = s.maximum;
    // The designer's kind is read, never changed: an exact-match column keeps value buckets even
    // if its texts would now pass as zip codes.
    SetHistogram(column, HistogramFor(s, column.targetKind()), fresh);
  }
  for (const ColumnSurvey& s : survey.columns) {
    // A table column the project lacks is a remark and not a problem, since leaving a column out
    // is a valid choice.
    if (std::none_of(names.begin(), names.end(),
                     [&](const std::string& name) { return EqualsIgnoreCase(name, s.name); })) {
      fresh.remarks.push_back("table column " + s.name + " is not in the project");
    }
  }
  project.rowsToSearch = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(survey.rowCount, std::numeric_limits<std::uint32_t>::max()));
  notes = std::move(fresh);
  return true;
}

SurveyOptions SurveyOptionsFor(const DesignSettings& settings, const CR7zeltoDoc* project) {
  SurveyOptions options;
  options.rangeBuckets = settings.rangeBuckets;
  options.valueBuckets = settings.valueBuckets;
  std::vector<std::string> zipColumns;
  if (project != nullptr) {
    for (std::size_t i = 1; i < project->columnCount(); ++i) {
      const CZeltoColumn& column = project->column(i);
      if (column.targetKind() == TargetKind::kZipCode) zipColumns.push_back(column.name);
    }
  }
  // Setting zipColumn replaces the survey's own name test, so that test is repeated here. The list
  // is captured by value because the function outlives this call.
  options.zipColumn = [zipColumns](const std::string& name) {
    return LooksLikeZipName(name) ||
           std::any_of(zipColumns.begin(), zipColumns.end(),
                       [&](const std::string& zip) { return EqualsIgnoreCase(zip, name); });
  };
  return options;
}

}  // namespace zelto
