/*
 * Takes a request from a project name to a connected search engine that holds the project's
 * columns and settings. PrepareSearch and RunTemplateSearch share the helpers that load, connect
 * and set up the engine; the first reports failure as a message page and leaves the search to its
 * caller, the second records a status and runs the search itself. The order is fixed: the project
 * supplies the connection data, and the visitor's targets must be in its columns before those are
 * counted. Result columns are numbered from 0, the project's columns after the rank column first,
 * then the extra columns that links need.
 */
#include "engine/request/search_preparation.h"

#include <new>

#include "cgi/messages.h"
#include "cgi/owned_ptr.h"
#include "cgi/server_config.h"
#include "cgi/server_request.h"
#include "engine/request/request_targets.h"
#include "engine/search_engine.h"
#include "model/column_names.h"
#include "model/project_loader.h"
#include "model/zelto_column.h"
#include "model/zelto_doc.h"
#include "platform/ascii_text.h"
#include "text/encodings.h"

namespace zelto {
namespace {

// The leading decimal digits of a text as a number (0 without any), held within 32 bits.
std::int32_t LeadingDigits(std::string_view text) {
  // 64 bits leave room for one more digit before the check: the value is at most INT32_MAX at the
  // start of a round, so the product cannot overflow. "12ab" gives 12, "99999999999" gives
  // INT32_MAX.
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > INT32_MAX) return INT32_MAX;
  }
  return static_cast<std::int32_t>(value);
}

bool IsLinkKind(std::int32_t kind) {
  return kind == kLinkValue || kind == kLinkAddressValue || kind == kLinkDetail;
}

// The data source and table names as the connection messages write them: up to the first NUL.
std::string CText(const std::string& text) { return std::string(text.c_str()); }

// The results table's message for a refused connection.
std::string TableConnectMessage(const CR7zeltoDoc& project, const CSearchEngine& engine) {
  const CZeltoConnection& connection = project.grid.connection;
  return "<p>Unable to connect to DSN: " + CText(connection.dataSource) +
         ", TBL: " + CText(connection.tableName) +
         ".<p>Engine Error = " + std::to_string(engine.engineError()) +
         ", Driver Error = " + std::to_string(engine.driverError()) + "<p>";
}

// The template pages' message for a refused connection.
std::string TemplateConnectMessage(const CR7zeltoDoc& project, const CSearchEngine& engine) {
  const CZeltoConnection& connection = project.grid.connection;
  return "DSN: " + CText(connection.dataSource) + ", Table: " + CText(connection.tableName) +
         ", Engine Error: " + std::to_string(engine.engineError()) +
         ", Driver Error: " + std::to_string(engine.driverError());
}

// The request's engine, created when it has none; null when it cannot be created.
CSearchEngine* RequestEngine(CServerRequest& request) {
  if (!request.engine) {
    try {
      // The deleter disconnects before it deletes, so releasing the request's engine also ends its
      // connection.
      request.engine = Own(new CSearchEngine(), [](CSearchEngine* engine) {
        engine->Disconnect();
        delete engine;
      });
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
  return request.engine.get();
}

// Needs request.project to be loaded, since the connection data comes from its grid. An engine
// that is already connected is used as it is, without new timeouts or a second login. A refused
// connection also marks the data source unavailable on the request.
bool ConnectEngine(CServerRequest& request, CSearchEngine& engine) {
  if (engine.connected()) return true;
  const CZeltoConnection& connection = request.project->grid.connection;
  const AdministratorSettings& administrator = request.Settings().administrator;
  engine.setTimeouts(
      DbTimeouts{administrator.loginTimeoutSeconds, administrator.queryTimeoutSeconds});
  // The timeouts are set first, so that the login timeout is in place when this connection is
  // made.
  if (engine.Connect(connection.dataSource, connection.userId, connection.password)) return true;
  request.dataSourceUnavailable = true;
  return false;
}

// A new column definition named after a link column, for an extra result column.
std::unique_ptr<CZeltoColumn> LinkColumn(const std::string& name, CR7zeltoDoc* project) {
  auto column = std::make_unique<CZeltoColumn>();
  column->name = name;
  column->setDocument(project);
  return column;
}

}  // namespace

void NoteLostDataSource(CServerRequest& request) {
  const CSearchEngine* engine = request.engine.get();
  if (engine == nullptr) return;
  // Only ever sets the mark; a connection that is still good does not clear one set earlier, for
  // example by ConnectEngine.
  if (engine->connectionLost()) request.dataSourceUnavailable = true;
}

// ---------------------------------------------------------------------------------------------
// Search columns and settings.

void AddSearchColumns(CServerRequest& request) {
  CR7zeltoDoc* project = request.project.get();
  CSearchEngine* engine = request.engine.get();
  if (project == nullptr || engine == nullptr) return;
  // Starts from zero so that a repeated call does not add to an older count. Display mode 2
  // depends on the column's target text, so the visitor's targets must have been applied by now.
  request.shownColumnCount = 0;
  for (std::size_t i = 1; i < project->columnCount(); ++i) {
    const CZeltoColumn& column = project->column(i);
    engine->AddSearchColumn(column);
    if (column.tableDisplayMode == 1 ||
        (column.tableDisplayMode == 2 && !column.targetText.empty())) {
      ++request.shownColumnCount;
    }
  }
}

void ApplyProjectSettings(CServerRequest& request) {
  CR7zeltoDoc* project = request.project.get();
  CSearchEngine* engine = request.engine.get();
  if (project == nullptr || engine == nullptr) return;
  const CZeltoGrid& grid = project->grid;
  engine->setTable(grid.connection.tableName);
  engine->setWalkMode(CSearchEngine::kWalkBestFirst);
  engine->setMinimumRank(grid.minimumRank);
  // The comparison is made on the unsigned value, before the cast: a limit above INT32_MAX could
  // otherwise turn negative and slip under the maximum. The pre-selection minimum below is capped
  // in the same way.
  engine->setRowLimit(grid.rowLimit > static_cast<std::uint32_t>(CSearchEngine::kMaxRowLimit)
                          ? CSearchEngine::kMaxRowLimit
                          : static_cast<int>(grid.rowLimit));
  if (project->grades.gradeCount() > 0) {
    engine->setThresholdRank(project->grades.grade(0).threshold);
  }
  engine->setPreselectMinimum(
      static_cast<int>(grid.preselectMinimum > INT32_MAX ? INT32_MAX : grid.preselectMinimum));
  if (!grid.connection.restriction.empty()) {
    // Filling the template marks the fields it names as read in request.parameters, so this call
    // changes the request as well as the engine.
    engine->setRestriction(
        ResolveRestrictionTemplate(grid.connection.restriction, request.parameters));
  }
  if (!grid.connection.orderBy.empty()) engine->setOrderClause(grid.connection.orderBy);
  engine->setCertifiedNarrowing(request.Settings().certifiedPreselection);
}

namespace {

// The result column index of the project column (its index - 1) or extra column whose name equals
// `name` without regard to case; -1 when there is none.
int ResultIndex(const CR7zeltoDoc& project, const std::vector<OwnedPtr<CZeltoColumn>>& extras,
                std::string_view name) {
  // With four project columns, rank column included, columns 1 to 3 give results 0 to 2 and the
  // first extra column gives 3. Project columns are searched first, so they win over an extra
  // column of the same name, and among equal names the first one counts.
  const int projectColumns = static_cast<int>(project.columnCount());
  for (int i = 1; i < projectColumns; ++i) {
    if (EqualsIgnoreCase(project.column(static_cast<std::size_t>(i)).name, name)) return i - 1;
  }
  for (std::size_t j = 0; j < extras.size(); ++j) {
    if (extras[j] && EqualsIgnoreCase(extras[j]->name, name)) {
      return projectColumns - 1 + static_cast<int>(j);
    }
  }
  return -1;
}

// Loads the visitor's project into the request; `loaded` keeps what the loader found besides the
// project. Returns a LoadResult.
int LoadRequestProject(CServerRequest& request, const std::string& projectName,
                       LoadedProject& loaded) {
  int result = LoadProject(loaded, request.Settings().projectDirectory, projectName);
  if (result != kProjectLoaded) return result;
  // A loader that reports success without a project counts as unreadable; callers rely on this
  // when they dereference request.project after kProjectLoaded.
  if (!loaded.project) return kProjectUnreadable;
  // The project moves into the request, so from here on `loaded` serves only for its directory and
  // flags.
  request.project = Own(std::move(loaded.project));
  return kProjectLoaded;
}

// From a connected engine to one ready to search, the same for every page that searches: the
// visitor's targets, the rows to search, a search column for every project column, an extra result
// column (kept in `extras`) for every link column that names no result column yet, and the
// project's settings.
void PrepareEngine(CServerRequest& request, CSearchEngine& engine,
                   std::vector<OwnedPtr<CZeltoColumn>>& extras) {
  CR7zeltoDoc& project = *request.project;
  // Comes before AddSearchColumns, which looks at the target texts to count the shown columns.
  ApplyRequestTargets(request);
  engine.setRowsToSearch(static_cast<int>(
      project.rowsToSearch > static_cast<std::uint32_t>(INT32_MAX) ? INT32_MAX
                                                                   : project.rowsToSearch));
  AddSearchColumns(request);
  // Starts at 0, unlike the other loops, so a link on the rank column is resolved too. It runs
  // after AddSearchColumns because the extra search columns must follow the project's for the
  // computed indexes to match.
  for (std::size_t i = 0; i < project.columnCount(); ++i) {
    CZeltoColumn& column = project.column(i);
    if (!IsLinkKind(column.linkKind) || column.linkColumnName.empty()) continue;
    int index = ResultIndex(project, extras, column.linkColumnName);
    // The new index is taken before the push, while extras.size() is still the position the column
    // will get. A later link to the same name finds this entry through ResultIndex and shares it,
    // so each missing name is added once.
    if (index < 0) {
      index = static_cast<int>(project.columnCount()) - 1 + static_cast<int>(extras.size());
      extras.push_back(Own(LinkColumn(column.linkColumnName, &project)));
      engine.AddSearchColumn(*extras.back());
    }
    column.linkColumnIndex = index;
  }
  ApplyProjectSettings(request);
}

}  // namespace

// Knows the extra columns that PrepareSearch stores in the request. Those of a template search
// live in its TemplateSearch and are found through nameMap instead.
int ColumnResultIndex(const CServerRequest& request, std::string_view name) {
  const CR7zeltoDoc* project = request.project.get();
  if (project == nullptr) return -1;
  return ResultIndex(*project, request.extraColumns, name);
}

// ---------------------------------------------------------------------------------------------
// Search preparation.

namespace {

bool Failed(PreparedProject* prepared, PreparedProject::Failure failure) {
  if (prepared != nullptr) prepared->failure = failure;
  return false;
}

}  // namespace

bool PrepareSearch(CServerRequest& request, PreparedProject* prepared) {
  // Handled before the project checks, so the header switch is set even when preparation then
  // fails.
  if (request.HasValue("ZLTHDR2")) {
    request.headerSwitch = LeadingDigits(request.GetValue("ZLTHDR2").value_or(""));
  }
  std::optional<std::string> projectName = request.GetValue("PROJECT");
  if (!projectName) {
    request.MessagePage("Project field not found.");
    return Failed(prepared, PreparedProject::Failure::kNoProjectField);
  }
  if (projectName->empty()) {
    request.MessagePage("Project file name not specified.");
    return Failed(prepared, PreparedProject::Failure::kNoProjectName);
  }
  request.projectName = *projectName;

  LoadedProject loaded;
  int result = LoadRequestProject(request, *projectName, loaded);
  if (result == kProjectNotFound) {
    request.MessagePage("Error reading project file " + HtmlEscape(*projectName) + ".");
    return Failed(prepared, PreparedProject::Failure::kNoProjectFile);
  }
  if (result != kProjectLoaded) {
    request.MessagePage(FormatMessage(29, ""));
    return Failed(prepared, PreparedProject::Failure::kUnreadableProject);
  }
  // Filled as soon as the project is loaded, so a caller has the directory and flags even if the
  // engine or the connection fails afterwards.
  if (prepared != nullptr) {
    prepared->projectFileDirectory = loaded.projectFileDirectory;
    prepared->targetInputFlag = loaded.targetInputFlag;
    prepared->importanceInputFlag = loaded.importanceInputFlag;
  }
  CR7zeltoDoc& project = *request.project;

  CSearchEngine* engine = RequestEngine(request);
  if (engine == nullptr) {
    request.MessagePage("Can't create engine.");
    return Failed(prepared, PreparedProject::Failure::kNoEngine);
  }
  if (!ConnectEngine(request, *engine)) {
    request.MessagePage(TableConnectMessage(project, *engine));
    return Failed(prepared, PreparedProject::Failure::kNoConnection);
  }
  PrepareEngine(request, *engine, request.extraColumns);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Template search.

TemplateSearch::TemplateSearch() = default;
// Defined here because the header only forward-declares CZeltoColumn, while this file includes its
// full definition, which destroying the extra columns may need.
TemplateSearch::~TemplateSearch() = default;
TemplateSearch::TemplateSearch(TemplateSearch&&) noexcept = default;
TemplateSearch& TemplateSearch::operator=(TemplateSearch&&) noexcept = default;

TemplateSearchStatus RunTemplateSearch(CServerRequest& request, TemplateSearch& search) {
  if (search.run) return kTemplateReady;
  if (search.projectName.empty()) return search.status = kTemplateNoProject;
  // A failure recorded before the engine was prepared is final for this object: the same status
  // comes back without loading or connecting again.
  if (search.status != kTemplateNotRun) return search.status;

  LoadedProject loaded;
  if (LoadRequestProject(request, search.projectName, loaded) != kProjectLoaded) {
    search.message = HtmlEscape(search.projectName);
    return search.status = kTemplateProjectUnreadable;
  }
  request.projectName = search.projectName;
  CR7zeltoDoc& project = *request.project;

  CSearchEngine* engine = RequestEngine(request);
  if (engine == nullptr || !ConnectEngine(request, *engine)) {
    // Without an engine there are no error codes to report, so the status stands without a new
    // message.
    if (engine != nullptr) {
      search.message = TemplateConnectMessage(project, *engine);
    }
    return search.status = kTemplateNoDatabase;
  }

  PrepareEngine(request, *engine, search.extraColumns);
  search.run = true;

  // Has to follow PrepareEngine, whose settings step may already have passed the project's own
  // restriction to the engine.
  if (!search.keyColumn.empty() && !search.keyValue.empty()) {
    std::optional<std::string> key = KeyRestriction(
        project, [engine](std::string_view name) { return engine->QuoteIdentifier(name); },
        search.keyColumn, search.keyValue);
    if (key) engine->setRestriction(*key);
  }

  search.nameMap.clear();
  const int projectColumns = static_cast<int>(project.columnCount());
  for (int i = 1; i < projectColumns; ++i) {
    // The map repeats the numbering of ResultIndex, and emplace keeps the first entry for a
    // repeated name, just as ResultIndex returns the first match. With a rank column, ID and Name,
    // "ID" maps to 0, "NAME" to 1 and the first extra column to 2. Lookups must use upper-case
    // names.
    search.nameMap.emplace(ToUpperAscii(project.column(static_cast<std::size_t>(i)).name), i - 1);
  }
  for (std::size_t j = 0; j < search.extraColumns.size(); ++j) {
    search.nameMap.emplace(ToUpperAscii(search.extraColumns[j]->name),
                           projectColumns - 1 + static_cast<int>(j));
  }

  SearchResult result = engine->RunSearch();
  if (!result.ok) return search.status = kTemplateSearchFailed;
  search.rankedCount = result.rankedCount;
  // An empty result ends here, before GoToRow is asked for a row that cannot exist.
  if (result.rankedCount == 0) return search.status = kTemplateNoRows;
  RowPosition row = engine->GoToRow(search.startRow);
  if (!row.ok) return search.status = kTemplateSearchFailed;
  search.startRank = row.rank;
  // A caller's positive count is kept; otherwise the grid's row limit is used, capped so that the
  // unsigned value fits an int.
  if (search.rowsToShow <= 0) {
    search.rowsToShow = static_cast<int>(
        project.grid.rowLimit > static_cast<std::uint32_t>(INT32_MAX) ? INT32_MAX
                                                                      : project.grid.rowLimit);
  }
  return search.status = kTemplateReady;
}

}  // namespace zelto
