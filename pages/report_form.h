// A report form: a designer's HTML file whose `{ZELTO ...}` tags (pages/report_tag.h) are replaced
// by the values of one database row (the key row) and by the addresses of its neighbours in the
// result the visitor came from. The form opens its own project and connection; the key reaches
// the database only as a bound parameter of the key column's type.
//
// Values from the request (page name, key, project name and key column while no Project tag has
// replaced them, the keys list) are HTML-escaped where the page writes them; names the form itself
// gives stand as written, and database values are written as they are.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/db_connection.h"
#include "model/project_loader.h"
#include "pages/report_navigation.h"
#include "pages/report_tag.h"

namespace zelto {

class DbConnection;
class DbStatement;

class ReportForm {
 public:
  // `programName` starts every address the form writes; `projectDirectory` is the configured
  // project directory in which forms and projects are looked for.
  ReportForm(std::string programName, std::string projectDirectory);
  ~ReportForm();
  ReportForm(const ReportForm&) = delete;
  ReportForm& operator=(const ReportForm&) = delete;

  // The time limits of the form's database connection (the administrator's settings).
  void SetTimeouts(const DbTimeouts& timeouts) { timeouts_ = timeouts; }
  // Whether every database value is HTML-escaped (the administrator's "Escape Database Values").
  void SetEscapeValues(bool escape) { escapeValues_ = escape; }

  // The request's PROJECT and KEYCOLUMN values, when it has them.
  void SetRequestProject(std::string_view projectName);
  void SetRequestKeyColumn(std::string_view keyColumn);

  // The page for form `pageName` (".htz" appended when it holds no '.') and row `key`, with the
  // keys list taken from the request's `cookie` text. A form that cannot be found (or that would
  // lie outside the project directory, or is a project file) gives the one line
  // "File Open Error: <path>\n".
  std::string Run(std::string_view pageName, std::string_view key, std::string_view cookie);

  // The form text after reading: tag escapes undone, line feeds dropped, report tags replaced,
  // everything else copied. Run calls it; it needs the page name and key of Run (or of SetRow).
  std::string RenderText(std::string_view text);
  void SetRow(std::string_view pageName, std::string_view key, std::string_view keysList);

  // The replacement of one report tag (its text after the brace).
  std::string ProcessTag(std::string_view tagText);

  // Loads `projectName`, finds the key column (the first row-detail link column of the project
  // when `keyColumn` is empty), connects and reads the key row. False on any failure. A project
  // and key column that failed once fail again at once: a locked or unreachable database holds
  // the page one time-out, not one per column tag.
  bool Open(std::string_view projectName, std::string_view keyColumn);
  // Closes the key row's cursor and the connection; the form is no longer open.
  void Close();
  bool isOpen() const { return open_; }

  // The value of column `name` of the key row, by its SQL type (numbers and dates formatted with
  // `formatCode` and `precision`, binary columns as an image link of the Binary command).
  std::string RenderColumn(std::string_view name, int formatCode, int precision,
                           std::string_view altSrc, std::string_view attributes);

  const std::string& lastLink() const { return lastLink_; }

 private:
  bool OpenOnce(std::string_view projectName, std::string_view keyColumn);
  std::string ColumnTag(const ReportColumnRequest& request);
  std::string LinkAddress(ReportLink link);
  // The project name and key column as the page writes them.
  std::string WrittenProjectName() const;
  std::string WrittenKeyColumn() const;

  std::string programName_;
  std::string projectDirectory_;
  std::string pageName_;
  std::string key_;
  std::string projectName_;
  bool projectFromRequest_ = false;
  std::string keyColumn_;
  bool keyColumnFromRequest_ = false;
  std::string keysList_;
  std::string reportDirectory_;  // where the form's project is looked for first
  bool open_ = false;
  std::set<std::pair<std::string, std::string>> failedOpens_;  // project name, key column
  LoadedProject loaded_;
  std::unique_ptr<DbConnection> connection_;
  DbTimeouts timeouts_;
  bool escapeValues_ = false;
  std::unique_ptr<DbStatement> cursor_;                // holds the key row
  std::vector<std::optional<std::string>> longTexts_;  // long text values of the key row
  std::string lastLink_;
};

}  // namespace zelto
