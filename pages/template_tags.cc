// The utility tags of a template: SQL, Page, Start, RowNum, Targets, Parameters, Key,
// KeyColumn, Environment, QueryString, Debug, QP_ and Notices. What they write from the request
// (values, names of parameters, keys) is HTML-escaped; what comes from the designer's template and
// the project is written as it stands.
#include <string>

#include "cgi/server_config.h"
#include "cgi/server_request.h"
#include "engine/db_connection.h"
#include "engine/db_statement.h"
#include "engine/sql_types.h"
#include "model/column_names.h"
#include "model/project_loader.h"
#include "model/zelto_column.h"
#include "model/zelto_doc.h"
#include "pages/results_table.h"
#include "pages/target_notices.h"
#include "pages/template_page.h"
#include "platform/ascii_text.h"
#include "platform/cgi_environment.h"
#include "text/encodings.h"

namespace zelto {

// Runs the designer's statement on a connection of its own, opened and closed within the tag, and
// loads the project itself, so no search has to run first and one that ran keeps its engine.
// Nothing is written to the page, and rows the statement may return are not read. Failures give 3
// without a statement, 7 without a project name, 8 when the project does not load, 10 when the
// connection fails and 26 for the statement itself; 8 and 10 end the page.
int SqlTag(TemplatePage& page, TemplateText& tag, std::string_view) {
  std::optional<std::string> statement = tag.NextToken(kTagDelimiters, kTagQuotes);
  if (!statement) {
    page.errorParameter = "SQL";
    return 3;
  }
  if (page.search.projectName.empty()) return 7;
  LoadedProject loaded;
  if (LoadProject(loaded, page.request.Settings().projectDirectory, page.search.projectName) !=
          kProjectLoaded ||
      !loaded.project) {
    page.errorParameter = page.search.projectName;
    return 8;
  }
  // Must come before the statement runs, because a refused value leaves a gap that can still be
  // valid SQL: a='^X^' turns into a='', which would empty the column instead of failing.
  if (page.TagHasRefusedValue()) {
    // A request value in the statement that is not data: nothing runs.
    page.errorParameter = "a request value in the statement is neither quoted text nor a number";
    return 26;
  }
  const CZeltoConnection& settings = loaded.project->grid.connection;
  DbConnection connection;
  const AdministratorSettings& administrator = page.request.Settings().administrator;
  connection.setTimeouts(
      DbTimeouts{administrator.loginTimeoutSeconds, administrator.queryTimeoutSeconds});
  // Statements may write only where the administrator has turned on writingSqlTags; otherwise the
  // connection is set to read-only before it opens.
  connection.setReadOnly(!administrator.writingSqlTags);
  // The designer's statement may change the session beyond what its set-up restores.
  connection.setKeptBetweenRequests(false);
  if (connection.Connect(settings.dataSource, settings.userId, settings.password) !=
      EngineError::kNone) {
    return 10;
  }
  DbStatement run(connection);
  // ExecuteDirect is tried only after Allocate succeeds; a failure of either takes the path below.
  if (run.Allocate() && run.ExecuteDirect(*statement)) {
    run.Close();
    connection.Disconnect();
    return kTagDone;
  }
  // The message is copied before Close and Disconnect, so nothing they do can change what is
  // reported.
  page.errorParameter = connection.lastMessage() + " (" + connection.lastSqlState() + ") ";
  run.Close();
  connection.Disconnect();
  return 26;
}

int PageTag(TemplatePage& page, TemplateText&, std::string_view) {
  page.Write(HtmlEscape(page.pageName));
  return kTagDone;
}

int StartTag(TemplatePage& page, TemplateText&, std::string_view) {
  page.Write(std::to_string(page.search.startRow));
  return kTagDone;
}

// Rows are counted from 0 inside and from 1 on the page, so row 20 is written as 21. Start, by
// contrast, writes its number unchanged. Neither tag runs the search.
int RowNumTag(TemplatePage& page, TemplateText&, std::string_view) {
  page.Write(std::to_string(page.currentRow + 1));
  return kTagDone;
}

// Lists the request's values that belong to project columns. The search runs first because
// Project() is null until it has. A character column gives CITY='Rome', another AGE=30, and the
// option Importance adds the column's importance in parentheses.
int TargetsTag(TemplatePage& page, TemplateText& tag, std::string_view) {
  int result = page.RunSearch();
  if (result != kTagDone) return result;
  const CR7zeltoDoc* project = page.Project();
  if (project == nullptr) return kTagDone;
  std::optional<std::string> option = tag.NextToken(kTagDelimiters);
  const bool importance = option && EqualsIgnoreCase(*option, "Importance");
  std::string list;
  for (std::size_t i = 1; i < project->columnCount(); ++i) {
    const CZeltoColumn& column = project->column(i);
    const std::string name = ToUpperAscii(column.name);
    // The parameter asked for is the column's name in upper case, so a column City takes the value
    // of CITY. Columns without a value in the request are left out.
    std::optional<std::string> value = page.request.GetValue(name);
    if (!value) continue;
    if (!list.empty()) list += ", ";
    const bool text = sqltype::IsCharacterType(static_cast<std::int16_t>(column.sqlType));
    list += name + (text ? "='" + HtmlEscape(*value) + "'" : "=" + HtmlEscape(*value));
    if (importance) {
      list += std::string("(") + ImportanceName(static_cast<std::int16_t>(column.importance)) + ")";
    }
  }
  if (!list.empty()) page.Write(list);
  return kTagDone;
}

// The search comes first, since the notes depend on its rows and on rankedCount. The notes about
// rows need an engine, while NoteMissingTarget needs only the request and so stands outside that
// check.
int NoticesTag(TemplatePage& page, TemplateText&, std::string_view) {
  int result = page.RunSearch();
  if (result != kTagDone) return result;
  CServerRequest& request = page.request;
  if (CSearchEngine* engine = request.engine.get(); engine != nullptr && page.search.run) {
    EngineResultRows rows(*engine);
    NoteAfterSearch(request, rows, page.search.rankedCount);
    engine->GoToRow(page.currentRow);  // back to the row the page stands on
  }
  NoteMissingTarget(request);
  page.Write(NoticesHtml(request, "Template"));
  return kTagDone;
}

int ParametersTag(TemplatePage& page, TemplateText&, std::string_view) {
  std::string list;
  for (auto& [name, value] : page.request.parameters) {
    // Peek supplies the text and MarkRead is called beside it, so that listing a parameter counts
    // as reading it.
    value.MarkRead();
    if (!list.empty()) list += ", ";
    list += HtmlEscape(name) + "=" + HtmlEscape(value.Peek());
  }
  page.Write(list);
  return kTagDone;
}

namespace {

// Key and KeyColumn: with a value, it becomes the page's when that is empty; without, the
// page's is written (message 3 with `what` when it is empty).
int KeyOrKeyColumn(TemplatePage& page, TemplateText& tag, std::string& field, const char* what) {
  std::optional<std::string> value = tag.NextToken(kTagDelimiters, kTagQuotes);
  if (value) {
    // The first value set wins: with "7" already held, a tag giving "9" changes nothing. A tag
    // with a value writes nothing to the page in either case.
    if (field.empty()) field = *value;
    return kTagDone;
  }
  if (field.empty()) {
    page.errorParameter = what;
    return 3;
  }
  page.Write(HtmlEscape(field));
  return kTagDone;
}

}  // namespace

int KeyTag(TemplatePage& page, TemplateText& tag, std::string_view) {
  // A page opened by key shows one row unless a count was set before. This happens even when the
  // tag only writes the key. As rowsToShow is among the inputs ReuseSearch compares, a change here
  // after a search makes that search unfit for reuse.
  if (page.search.rowsToShow <= 0) page.search.rowsToShow = 1;
  return KeyOrKeyColumn(page, tag, page.search.keyValue, "Key");
}

int KeyColumnTag(TemplatePage& page, TemplateText& tag, std::string_view) {
  return KeyOrKeyColumn(page, tag, page.search.keyColumn, "KeyColumn");
}

// Without a name it lists the environment, one entry per line; with a name it writes that
// variable's value alone.
int EnvironmentTag(TemplatePage& page, TemplateText& tag, std::string_view) {
  std::optional<std::string> name = tag.NextToken(kTagDelimiters, kTagQuotes);
  if (!name) {
    std::string all;
    for (const std::string& entry : cgienv::EnvironmentStrings()) {
      // The visitor's credentials and cookies are not for the page, nor for whoever reads it.
      if (entry.starts_with("HTTP_AUTHORIZATION=") || entry.starts_with("HTTP_COOKIE=")) continue;
      std::size_t equals = entry.find('=');
      // Only the part after the first '=' is escaped; the name and the '=' go out unchanged. An
      // entry without '=' is written whole.
      all += equals == std::string::npos
                 ? entry
                 : entry.substr(0, equals + 1) + HtmlEscape(entry.substr(equals + 1));
      all += "<br>\n";
    }
    page.Write(all);
    return kTagDone;
  }
  std::optional<std::string> value = cgienv::GetEnvironment(*name);
  if (!value) {
    // An unknown variable is not a tag error: the note goes into the page's HTML, where browsers
    // take text opened by "<!" as a comment, and the page carries on.
    page.Write("<! Invalid Environment Variable: " + *name + " !>");
    return kTagDone;
  }
  page.Write(HtmlEscape(*value));
  return kTagDone;
}

// A missing name or an unknown parameter leaves a note in the HTML and still returns kTagDone, so
// neither counts as a tag error.
int QueryStringTag(TemplatePage& page, TemplateText& tag, std::string_view) {
  std::optional<std::string> name = tag.NextToken(kTagDelimiters, kTagQuotes);
  if (!name) {
    page.Write("<! QueryString Name Variable Required !>");
    return kTagDone;
  }
  std::optional<std::string> value = page.request.GetValue(*name);
  if (!value) {
    page.Write("<! Invalid QueryString Variable: " + *name + " !>");
    return kTagDone;
  }
  page.Write(HtmlEscape(*value));
  return kTagDone;
}

// With a word it sets the mode and writes nothing; without one it writes the current mode's name.
// An unknown word gives message 1 and leaves the mode as it was.
int DebugTag(TemplatePage& page, TemplateText& tag, std::string_view) {
  std::optional<std::string> word = tag.NextToken(kTagDelimiters);
  if (!word) {
    page.Write(page.debugMode == 2 ? "Display" : page.debugMode == 3 ? "Comment" : "None");
    return kTagDone;
  }
  if (EqualsIgnoreCase(*word, "Display")) {
    page.debugMode = 2;
  } else if (EqualsIgnoreCase(*word, "Comment")) {
    page.debugMode = 3;
  } else if (EqualsIgnoreCase(*word, "None")) {
    page.debugMode = 0;
  } else {
    return 1;
  }
  return kTagDone;
}

int QpTag(TemplatePage& page, TemplateText&, std::string_view word) {
  // ProcessTag calls this only for words starting with "QP_", so substr(3) is within range; a bare
  // "QP_" asks for the empty name.
  const std::string name = ToUpperAscii(word.substr(3));
  std::optional<std::string> value = page.request.GetValue(name);
  // With CITY=Rome, the word QP_city writes &"CITY"="Rome". Without such a parameter nothing is
  // written, whereas QueryString leaves a note.
  if (value) page.Write("&\"" + HtmlEscape(name) + "\"=\"" + HtmlEscape(*value) + "\"");
  return kTagDone;
}

}  // namespace zelto
