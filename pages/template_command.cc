/*
 * Answers the Template command by finding a template file, filling in its tags and writing the
 * page. TemplateCommand locates and reads the file, and RenderTemplateText prepares the text and
 * scans it. One TemplatePage carries the text, the search settings and the pending error parameter
 * through the scan. Tags report by number: most numbers leave the page running, while 8, 9 and 10
 * replace it with an error page. The keys cookie comes last, since it needs the engine left by a
 * search.
 */
#include "pages/template_command.h"

#include <optional>
#include <string>

#include "cgi/messages.h"
#include "cgi/request_intake.h"
#include "cgi/response.h"
#include "cgi/server_config.h"
#include "cgi/server_request.h"
#include "engine/search_engine.h"
#include "model/column_names.h"
#include "model/project_loader.h"
#include "model/zelto_column.h"
#include "model/zelto_doc.h"
#include "pages/results_table.h"
#include "pages/template_page.h"
#include "pages/template_substitution.h"
#include "platform/ascii_text.h"
#include "platform/file_system.h"
#include "text/encodings.h"

namespace zelto {
namespace {

std::string Decoded(CServerRequest& request, std::string_view name) {
  std::string value = request.GetValue(name).value_or("");
  UrlDecode(value);
  return value;
}

// The size test comes first so that the subtraction cannot wrap when the text is shorter than the
// ending.
bool EndsWithIgnoreCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && EqualsIgnoreCase(text.substr(text.size() - end.size()), end);
}

// The template file's path, or nothing with `tried` the last path tried. A page name that could
// leave the project directory, names a project file or has a level beginning with '.' is never
// looked for, and without a configured project directory nothing is.
std::optional<std::string> LocateTemplate(const std::string& directory, const std::string& pageName,
                                          const std::string& projectName, bool hasProject,
                                          std::string& tried) {
  // The path is set before the checks so that a refused name, too, leaves something for message 13
  // to show.
  tried = JoinPath(directory, pageName);
  if (directory.empty() || fs::IsAbsoluteOrDrive(pageName) || fs::HasHiddenComponent(pageName) ||
      EndsWithIgnoreCase(pageName, ".zlt")) {
    return std::nullopt;
  }
  if (fs::FileExists(tried)) return tried;
  if (hasProject && IsSafeProjectName(projectName)) {
    // The second place is the project file's own directory. For project "cars/cars.zlt" and page
    // "list.htz", the project directory is tried first and its "cars" subdirectory next.
    tried = JoinPath(DirectoryPart(JoinPath(directory, projectName)), pageName);
    if (fs::FileExists(tried)) return tried;
  }
  return std::nullopt;
}

// A tag error, written in the debug modes only.
void WriteTagError(TemplatePage& page, std::string_view tagText, int result) {
  // Mode 2 shows the error in the page and mode 3 puts it in a comment. In other modes only the
  // parameter is cleared, so that it cannot turn up in a later tag's message.
  if (page.debugMode != 2 && page.debugMode != 3) {
    page.errorParameter.clear();
    return;
  }
  const bool comment = page.debugMode == 3;
  std::string text(tagText);
  std::string parameter = HtmlEscape(page.errorParameter);
  // A comment opened with "<!" ends at the first '>', so one inside the tag text or parameter
  // would spill the rest into the page.
  if (comment) {
    ReplaceChar(text, '>', ' ');
    ReplaceChar(parameter, '>', ' ');
  }
  std::string html = comment ? "<! " : "<br>";
  html += "{" + text + "}";
  html += NumberedMessage(2);
  const char* message = NumberedMessage(result);
  if (message != nullptr)
    html += parameter.empty() ? std::string(message) : FillMessage(message, parameter);
  html += comment ? " !>" : "<br>";
  page.Write(html);
  page.errorParameter.clear();
}

// The keys cookie after the page: for the first project column with a row-detail link whose key
// column is a project column, over the grid's rows per page.
void WriteTemplateKeysCookie(TemplatePage& page) {
  const CR7zeltoDoc* project = page.Project();
  if (project == nullptr || !page.request.engine) return;
  for (std::size_t i = 0; i < project->columnCount(); ++i) {
    const CZeltoColumn& column = project->column(i);
    if (column.linkKind != kLinkDetail || column.detailPageName.empty()) continue;
    // The search starts at 1 because the rank column cannot be the key. When no name matches, the
    // outer loop goes on to the next column with a detail link.
    for (std::size_t k = 1; k < project->columnCount(); ++k) {
      if (!EqualsIgnoreCase(project->column(k).name, column.linkColumnName)) continue;
      EngineResultRows rows(*page.request.engine);
      // At most 16000 rows go into the cookie's key list, whatever the grid's limit.
      const int limit =
          project->grid.rowLimit > 16000 ? 16000 : static_cast<int>(project->grid.rowLimit);
      WriteKeysCookie(page.request, rows, limit, static_cast<int>(k) - 1);
      // One cookie is written, for the first column that qualifies.
      return;
    }
  }
}

// The scan of the template text. False when a fatal result ended the page.
bool ScanTemplate(TemplatePage& page) {
  TemplateText& text = page.text;
  while (!text.AtEnd()) {
    // Each round takes the text up to "{" and then the tag up to "}". For "Hi {X} there" the first
    // round writes "Hi " and processes "X". While page.skipping is set, plain text is dropped but
    // tags are still processed.
    std::optional<std::string> chunk = text.NextChunk("{");
    if (chunk && !page.skipping) page.Write(*chunk);
    page.tagBegin = text.CursorOffset();
    std::optional<std::string> tagText = text.NextChunk("}");
    if (!tagText) continue;
    // Both offsets are set before ProcessTag runs, so the tag's code can tell where its own tag
    // lies in the text.
    page.tagEnd = text.CursorOffset();
    int result = ProcessTag(page, *tagText);
    switch (result) {
      case kTagDone:
        break;
      // Braces that hold no tag, as in a style sheet or script, are put back around their text.
      case kNotATag: {
        std::string back = *tagText;
        if (page.debugMode == 3) ReplaceChar(back, '>', ' ');
        page.Write("{" + back + "}");
        break;
      }
      // An empty result is news for the visitor, so it is written in every debug mode, unlike the
      // tag errors below.
      case 27:
        page.Write("No Records Found.");
        page.errorParameter.clear();
        break;
      case 8:
      case 10:
        page.out.ErrorPage(FormatMessage(result, HtmlEscape(page.search.projectName)));
        return false;
      case 9:
        page.out.ErrorPage("Database Connection Error.");
        return false;
      default:
        WriteTagError(page, *tagText, result);
        break;
    }
  }
  return true;
}

// The page parameters other than PAGE.
void ReadPageParameters(TemplatePage& page) {
  CServerRequest& request = page.request;
  page.scriptPath = ScriptAddress(request);
  page.search.projectName = Decoded(request, "PROJECT");
  page.search.keyColumn = Decoded(request, "KEYCOLUMN");
  page.search.keyValue = Decoded(request, "KEY");
  if (request.HasValue("ROWS")) page.search.rowsToShow = IntegerValue(*request.GetValue("ROWS"));
  if (request.HasValue("START")) {
    // A negative START counts as 0, the first row.
    int start = IntegerValue(*request.GetValue("START"));
    page.search.startRow = start > 0 ? start : 0;
  }
  std::string debug = request.GetValue("DEBUG").value_or("");
  if (EqualsIgnoreCase(debug, "DISPLAY")) page.debugMode = 2;
  if (EqualsIgnoreCase(debug, "COMMENT")) page.debugMode = 3;
}

std::string WithExtension(std::string pageName) {
  // "list" becomes "list.htz" and "list.html" stays as it is. A '.' anywhere in the name counts,
  // even in a directory part.
  if (pageName.find('.') == std::string::npos) pageName += ".htz";
  return pageName;
}

}  // namespace

void RenderTemplateText(CServerRequest& request, CResponse& response, std::string_view pageName,
                        std::string text) {
  TemplatePage page(request, response);
  page.pageName = WithExtension(std::string(pageName));
  ReadPageParameters(page);
  text.resize(std::string_view(text.c_str()).size());  // the text ends at a NUL
  // Tag text is unescaped before loading, and the request's parameters are substituted before the
  // scan, so that ScanTemplate meets the tags in their final form.
  UnescapeTagText(text);
  page.text.Load(text);
  page.refusedOffsets = SubstituteTemplateParameters(page.text, request.parameters);
  if (!ScanTemplate(page)) return;
  // The cookie is written for a page that ran a search and was not opened for a single key. A scan
  // that ended in an error page has already returned.
  if (page.search.keyValue.empty() && page.search.run) WriteTemplateKeysCookie(page);
}

void TemplateCommand(CServerRequest& request, CResponse& response) {
  std::string pageName = request.GetValue("PAGE").value_or("");
  if (pageName.empty()) {
    response.ErrorPageMessage(12);
    return;
  }
  pageName = WithExtension(pageName);
  const bool hasProject = request.HasValue("PROJECT");
  std::string projectName =
      request.HasValue("PROJECT") ? request.parameters.at("PROJECT").Peek() : std::string();
  UrlDecode(projectName);
  std::string tried;
  std::optional<std::string> path =
      LocateTemplate(request.Settings().projectDirectory, pageName, projectName, hasProject, tried);
  std::optional<std::string> bytes = path ? fs::ReadFile(*path) : std::nullopt;
  // A file that was not found, could not be read, is empty or begins with a NUL gets the same
  // message, naming the last path tried.
  if (!bytes || std::string_view(bytes->c_str()).empty()) {
    response.ErrorPage(FormatMessage(13, HtmlEscape(tried)));
    return;
  }
  RenderTemplateText(request, response, pageName, std::move(*bytes));
}

}  // namespace zelto
