// From a request to a ready search engine. Search preparation serves the pages that run the search
// themselves (results table, data export, project information): it reads the project name, loads
// the project, creates the engine and connects, writes the visitor's targets into the columns,
// makes every column a search column (with the columns that links need) and passes the project's
// settings to the engine. The template search does the same for a template page and then also runs
// the search and selects the first row to show.
// The restriction comes from the project's restriction template or, on a template page, from the
// key column and key (engine/request/restriction_template.h).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cgi/owned_ptr.h"
#include "engine/request/restriction_template.h"
#include "text/form_value.h"

namespace zelto {

class CServerRequest;
class CR7zeltoDoc;
class CZeltoColumn;

// What the loader found besides the project, for pages that need it (the search form's header and
// footer files, its input columns).
struct PreparedProject {
  std::string projectFileDirectory;
  bool targetInputFlag = false;
  bool importanceInputFlag = false;
  // Which step failed, for answers that say it in their own form.
  enum class Failure {
    kNone,
    kNoProjectField,
    kNoProjectName,
    kNoProjectFile,
    kUnreadableProject,
    kNoEngine,
    kNoConnection
  };
  Failure failure = Failure::kNone;
};

// Search preparation. On success the request holds the project (targets applied), a connected
// engine with its search columns and settings, the extra link columns and the shown column count;
// the page then calls RunSearch itself. On failure the message page is in the page text, its
// message is the request's last message, and the result is false:
//   no "PROJECT" field             "Project field not found."
//   an empty "PROJECT" field       "Project file name not specified."
//   no project file                "Error reading project file <name>." (name HTML-escaped)
//   an unreadable project file     numbered message 29
//   no engine                      "Can't create engine."
//   a refused connection           "<p>Unable to connect to DSN: <dsn>, TBL: <table>.<p>Engine
//                                  Error = <n>, Driver Error = <native><p>"
// A "ZLTHDR2" field sets the request's header switch to its leading decimal digits (0 without).
bool PrepareSearch(CServerRequest& request, PreparedProject* prepared = nullptr);

// Marks the request's data source unavailable (CServerRequest::dataSourceUnavailable) when the
// connection of its engine was lost during the request.
void NoteLostDataSource(CServerRequest& request);

// For every project column after the rank column, in project order, a search column of the
// request's engine; also counts the shown columns (table display mode 1, or 2 with a target).
void AddSearchColumns(CServerRequest& request);

// Passes the project's settings to the request's engine: table, walk mode 0, minimum rank, row
// limit, the first grade's threshold, the pre-selection minimum, the resolved restriction template
// (when the project has one) and the order text (when not empty).
void ApplyProjectSettings(CServerRequest& request);

// The result column index of the project column (its index - 1) or extra column of the request
// whose name equals `name` without regard to case; -1 when there is none.
int ColumnResultIndex(const CServerRequest& request, std::string_view name);

// Status codes of the template search; they are message numbers of the template pages.
enum TemplateSearchStatus : int {
  kTemplateNotRun = 0,  // no status recorded yet
  kTemplateNoProject = 7,
  kTemplateProjectUnreadable = 8,  // message: the project name (HTML-escaped)
  kTemplateNoDatabase = 9,  // message: "DSN: %s, Table: %s, Engine Error: %d, Driver Error: %d"
  kTemplateSearchFailed = 10,
  kTemplateNoRows = 27,
  kTemplateReady = 101,
};

// The state of one template page's search.
struct TemplateSearch {
  std::string projectName;  // the template's project
  TemplateSearchStatus status = kTemplateNotRun;
  std::string message;    // the text that goes with the status, ready for an HTML page
  std::string keyColumn;  // the template's KeyColumn and Key parameters
  std::string keyValue;
  int startRow = 0;    // the first row to show (0 = best)
  int rowsToShow = 0;  // 0 or less: the grid's row limit
  bool run = false;    // set once the engine is prepared; later calls answer 101
  // Upper-case column name -> result column index, for the project's columns and the extra ones.
  std::map<std::string, int, std::less<>> nameMap;
  // Result columns after the project's: the columns that links name and the project lacks.
  std::vector<OwnedPtr<CZeltoColumn>> extraColumns;
  int rankedCount = 0;
  int startRank = 0;

  TemplateSearch();
  ~TemplateSearch();
  TemplateSearch(TemplateSearch&&) noexcept;
  TemplateSearch& operator=(TemplateSearch&&) noexcept;
};

// The template search over the request (parameters, project, engine): loads the project, connects,
// applies the targets and settings, the key restriction, the link columns, runs the search and
// selects the start row. Returns the status (also recorded in `search`); 101 when ready.
[[nodiscard]] TemplateSearchStatus RunTemplateSearch(CServerRequest& request,
                                                     TemplateSearch& search);

}  // namespace zelto
