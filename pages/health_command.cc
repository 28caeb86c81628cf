/*
 * Answers a health probe in plain text, for the server alone or for one named project.
 * HealthCommand chooses the check by whether PROJECT has a value, and the check runs its steps in
 * order and returns at the first failure, so one call of Healthy or Failed writes the whole
 * answer. The project check loads the project, connects and executes a statement, with time-outs
 * set before the connect and narrowed after it.
 */
#include "pages/health_command.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "cgi/response.h"
#include "cgi/server_config.h"
#include "cgi/server_request.h"
#include "engine/db_connection.h"
#include "engine/db_statement.h"
#include "engine/engine_error.h"
#include "engine/sql_text.h"
#include "model/project_loader.h"
#include "model/zelto_doc.h"
#include "platform/config_store.h"
#include "platform/file_system.h"

namespace zelto {
namespace {

void Healthy(CResponse& response, std::string_view what) {
  response.SetHeader("Content-type: text/plain");
  response.AppendText("OK: " + std::string(what) + "\n");
}

// Callers return right after this, because AppendText in a second call would add another line to
// the body.
void Failed(CResponse& response, std::string_view step, std::string_view why) {
  response.SetHeader("Status: 503 Service Unavailable\nContent-type: text/plain");
  response.AppendText("FAILED: " + std::string(step) + ": " + std::string(why) + "\n");
}

// Database failures go out as two numbers instead of the driver's text, for example "Engine Error
// = 6, Driver Error = 0" for an unknown data source.
std::string ErrorNumbers(EngineError engine, const DbConnection& connection) {
  return "Engine Error = " + std::to_string(EngineErrorNumber(engine)) +
         ", Driver Error = " + std::to_string(connection.lastNativeError());
}

// The configuration and the directories the search server reads from.
void CheckServer(CServerRequest& request, CResponse& response) {
  // Tested before the settings, so that an unreadable configuration is reported as such and not as
  // a missing project directory.
  if (config::ConfigStore::Open().KeyCount() == 0) {
    return Failed(response, "configuration", "no configuration could be read");
  }
  const ServerSettings& settings = request.Settings();
  if (settings.projectDirectory.empty()) {
    return Failed(response, "configuration", "no project directory is configured for this server");
  }
  if (!fs::ListDirectory(settings.projectDirectory)) {
    return Failed(response, "directories", "the project directory cannot be read");
  }
  // This directory is optional: unset passes, and a configured one has to exist.
  if (settings.graphicsDirectory && !fs::DirectoryExists(*settings.graphicsDirectory)) {
    return Failed(response, "directories", "the Zelto graphics directory does not exist");
  }
  Healthy(response, "configuration and directories");
}

// The project, its data source and one statement on its table.
void CheckProject(CServerRequest& request, const std::string& projectName, CResponse& response) {
  LoadedProject loaded;
  const LoadResult result = LoadProject(loaded, request.Settings().projectDirectory, projectName);
  if (result == kProjectNotFound) return Failed(response, "project", "the project was not found");
  // Every result but kProjectLoaded ends here, and the pointer test guards the dereference below.
  if (result != kProjectLoaded || !loaded.project) {
    return Failed(response, "project", "the project file cannot be read");
  }
  const CZeltoConnection& settings = loaded.project->grid.connection;
  const AdministratorSettings& administrator = request.Settings().administrator;
  const int login = administrator.loginTimeoutSeconds;
  // The statement may wait no longer than the connect may, and the two together stay within the
  // login time-out: the statement gets what the connect left, at least a second.
  int query = administrator.queryTimeoutSeconds;
  // With a login time-out of 15, a query time-out of 0 or 30 becomes 15 and one of 5 stays 5. Zero
  // is handled apart because std::min would otherwise keep it as the smaller number. A login
  // time-out of 0 leaves the query setting alone.
  if (login > 0) query = query == 0 ? login : std::min(query, login);
  DbConnection connection;
  // Set ahead of Connect, so that the login limit is in place when the connect starts.
  connection.setTimeouts(DbTimeouts{login, query});
  const auto start = std::chrono::steady_clock::now();
  const EngineError connected =
      connection.Connect(settings.dataSource, settings.userId, settings.password);
  if (connected != EngineError::kNone) {
    return Failed(response, "connect", ErrorNumbers(connected, connection));
  }
  // With login and query at 15 and 4.6 seconds spent, the cast drops the fraction and the
  // statement gets 11. If the connect used up all 15, std::max still leaves 1 and so keeps the
  // limit from becoming 0 or negative.
  if (login > 0) {
    const auto spent =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    connection.setTimeouts(
        DbTimeouts{login, std::min(query, std::max(1, login - static_cast<int>(spent.count())))});
  }
  DbStatement statement(connection);
  if (!statement.Allocate()) {
    return Failed(response, "statement", ErrorNumbers(EngineError::kStatementSetup, connection));
  }
  // The table name is quoted by the rules of this connection, so the text is built after the
  // connect.
  if (!statement.ExecuteDirect(
          HealthStatement(QuoteIdentifier(settings.tableName, connection.quoting())))) {
    return Failed(response, "statement", ErrorNumbers(EngineError::kExecute, connection));
  }
  Healthy(response, "project, connection and statement");
}

}  // namespace

// The condition is false for every row, yet the database still has to find the table, so a missing
// one makes the statement fail.
std::string HealthStatement(const std::string& quotedTable) {
  return "SELECT * FROM " + quotedTable + " WHERE 1 = 0";
}

void HealthCommand(CServerRequest& request, CResponse& response) {
  const std::optional<std::string> project = request.GetValue("PROJECT");
  if (!project || project->empty()) return CheckServer(request, response);
  CheckProject(request, *project, response);
}

}  // namespace zelto
