// A project designed from a surveyed table: the complete starting project that `init` writes, and
// the refresh that `scan` applies to an existing project. Both read the column types, ranges and
// histograms from the survey; the refresh leaves every choice of the designer as it is.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/zelto_doc.h"
#include "tools/zelto_project/histogram_builder.h"
#include "tools/zelto_project/table_survey.h"

namespace zelto {

// The grade symbols the bundled icons provide: grade1.gif (best) to grade5.gif.
inline constexpr const char* kGradeSymbolBaseName = "grade";
inline constexpr const char* kGradeSymbolExtension = "gif";

struct DesignSettings {
  std::string dataSource;
  std::string userId;
  std::string password;  // stored in the project only when not empty
  std::size_t rangeBuckets = kDefaultRangeBuckets;
  std::size_t valueBuckets = kDefaultValueBuckets;
};

// What a survey said beyond the model: per column name, the note that goes with its histogram
// (counts split or capped, values cut), and remarks for the designer.
struct DesignNotes {
  std::map<std::string, std::string> histogramNotes;
  std::vector<std::string> remarks;
};

// The refusals shared by init and scan: an empty table, and for each column that takes part
// (all of them for init; `only` names them for scan) a type the engine cannot use or only NULL
// values. Empty when the table can be designed; otherwise one line per problem.
std::vector<std::string> SurveyProblems(const TableSurvey& survey,
                                        const std::vector<std::string>* only = nullptr);

// The starting project of a table: the rank column, then one column per table column in table
// order, the connection settings, five grades and grid defaults. The survey must have no
// SurveyProblems.
std::unique_ptr<CR7zeltoDoc> DesignProject(const TableSurvey& survey,
                                           const DesignSettings& settings, DesignNotes& notes);

// Re-reads sqlType, minimum, maximum and the histogram of every named column of `project`, and its
// rowsToSearch, from the survey. The histogram follows the column's current target kind ("ZIP
// CODE" columns get zip-code range buckets: the survey must have been asked for them). False with
// one line per problem in `problems` (a column of the project that the table no longer has, and
// the SurveyProblems); the project is then unchanged.
bool RefreshProject(CR7zeltoDoc& project, const TableSurvey& survey, DesignNotes& notes,
                    std::vector<std::string>& problems);

// The survey options of `settings`: its bucket sizes; zip-code buckets for the columns named like
// zip codes and for those of `project` (when given) whose kind is "ZIP CODE".
SurveyOptions SurveyOptionsFor(const DesignSettings& settings, const CR7zeltoDoc* project);

}  // namespace zelto
