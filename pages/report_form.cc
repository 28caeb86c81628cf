/*
 * Turns a designer's form into an HTML page about one database row. Run works out the form's path,
 * reads the file and gives its text to RenderText, which copies it and hands the tags to
 * ProcessTag; column tags go on to ColumnTag and RenderColumn, link tags to LinkAddress. The
 * database is opened late, by a Project tag or by a column tag that finds the form closed, so a
 * form with only link tags needs no connection. Project name, key column and open row are shared
 * between tags, and a Project tag changes them for the tags after it, so the order of tags
 * matters.
 */
#include "pages/report_form.h"

#include "engine/cell_value.h"
#include "engine/db_connection.h"
#include "engine/db_statement.h"
#include "engine/key_row_select.h"
#include "engine/sql_types.h"
#include "model/column_names.h"
#include "model/zelto_column.h"
#include "model/zelto_doc.h"
#include "platform/ascii_text.h"
#include "platform/diagnostics.h"
#include "platform/file_system.h"
#include "text/encodings.h"
#include "text/value_format.h"

namespace zelto {
namespace {

// Bytes kept of a long text value; the rest is cut off.
constexpr std::size_t kLongTextLimit = 32767;

bool HasSeparator(std::string_view path) {
  return path.find_first_of("/\\") != std::string_view::npos;
}

bool EndsWithIgnoreCase(std::string_view text, std::string_view tail) {
  // The size test comes first because the unsigned subtraction would wrap for a text shorter than
  // the tail.
  return text.size() >= tail.size() &&
         EqualsIgnoreCase(text.substr(text.size() - tail.size()), tail);
}

// The project column named `name` (ignoring case), the rank column excepted; null when none.
const CZeltoColumn* ProjectColumn(const CR7zeltoDoc& project, std::string_view name) {
  for (std::size_t i = 1; i < project.columnCount(); ++i) {
    if (EqualsIgnoreCase(project.column(i).name, name)) return &project.column(i);
  }
  return nullptr;
}

}  // namespace

ReportForm::ReportForm(std::string programName, std::string projectDirectory)
    : programName_(std::move(programName)), projectDirectory_(std::move(projectDirectory)) {}

ReportForm::~ReportForm() { Close(); }

// Call before Run, which takes the form's directory from the project name. The flag makes
// WrittenProjectName escape the name until a Project tag replaces it.
void ReportForm::SetRequestProject(std::string_view projectName) {
  projectName_ = std::string(projectName);
  projectFromRequest_ = true;
}

void ReportForm::SetRequestKeyColumn(std::string_view keyColumn) {
  keyColumn_ = std::string(keyColumn);
  keyColumnFromRequest_ = true;
}

void ReportForm::SetRow(std::string_view pageName, std::string_view key,
                        std::string_view keysList) {
  pageName_ = std::string(pageName);
  if (pageName_.find('.') == std::string::npos) pageName_ += ".htz";
  key_ = std::string(key);
  keysList_ = std::string(keysList);
}

std::string ReportForm::Run(std::string_view pageName, std::string_view key,
                            std::string_view cookie) {
  SetRow(pageName, key, KeysListFromCookie(cookie));
  // Beside the project when the page name has no directory of its own.
  const std::string projectDir = DirectoryPart(projectName_);
  const std::string pageDir = DirectoryPart(pageName_);
  // Project "nav/nav" with page "nav" reads nav/nav.htz, while page "other/nav" names its own
  // directory and reads other/nav.htz.
  const bool besideProject = !projectDir.empty() && pageDir.empty();
  const std::string path = besideProject
                               ? JoinPath(JoinPath(projectDirectory_, projectDir), pageName_)
                               : JoinPath(projectDirectory_, pageName_);
  const std::string reportDir = HasSeparator(pageName_) ? pageDir : projectDir;
  reportDirectory_ = reportDir.empty() ? projectDirectory_ : JoinPath(projectDirectory_, reportDir);

  // The form stays inside a configured project directory, and a project file is never shown.
  const bool allowed = !projectDirectory_.empty() && IsSafeProjectName(pageName_) &&
                       (!besideProject || IsSafeProjectName(projectDir)) &&
                       !EndsWithIgnoreCase(pageName_, ".zlt");
  // A refused name never reaches the disk and ends in the same error line as a file that cannot be
  // read.
  std::optional<std::string> text = allowed ? fs::ReadFile(path) : std::nullopt;
  if (!text) {
    diag::NoteFailurePage("File Open Error: " + path);
    return "File Open Error: " + HtmlEscape(path) + "\n";
  }
  return RenderText(*text);
}

// Works in one pass over an unescaped copy. Replacements go to the page and not back into the
// text, so a database value that looks like a tag is not expanded.
std::string ReportForm::RenderText(std::string_view source) {
  std::string text(source);
  UnescapeTagText(text);
  std::string page;
  page.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') continue;
    if (c == '{' && StartsReportTag(std::string_view(text).substr(i + 1))) {
      const std::size_t close = text.find('}', i + 1);
      // A tag without its closing brace takes the rest of the text; setting i to the end then
      // finishes the loop. Otherwise i stands on the brace, and the loop's increment steps past
      // it.
      const std::size_t end = close == std::string::npos ? text.size() : close;
      page += ProcessTag(std::string_view(text).substr(i + 1, end - i - 1));
      i = end;
      continue;
    }
    page.push_back(c);
  }
  return page;
}

std::string ReportForm::ProcessTag(std::string_view tagText) {
  std::string result;
  for (const ReportTagStep& step : ParseReportTag(tagText)) {
    switch (step.kind) {
      case ReportTagStep::kProject:
        projectName_ = step.projectName;
        projectFromRequest_ = false;
        if (!step.keyColumn.empty()) {
          keyColumn_ = step.keyColumn;
          keyColumnFromRequest_ = false;
        }
        // A failed open ends the tag with no text. The error shows up in later column tags, which
        // find the form closed and write the comment.
        if (!Open(projectName_, step.keyColumn)) return std::string();
        break;
      case ReportTagStep::kProjectError:
        projectName_ = step.projectName;
        projectFromRequest_ = false;
        result = std::string(kKeyColumnRequired);
        break;
      case ReportTagStep::kLink:
        result = LinkAddress(step.link);
        lastLink_ = result;
        break;
      case ReportTagStep::kColumn:
        result = ColumnTag(step.column);
        break;
    }
  }
  return result;
}

std::string ReportForm::LinkAddress(ReportLink link) {
  // The key is encoded for the address first and then escaped for HTML. With the keys list
  // |17|23|5| and key 23, NEXT leads to 5 and PREVIOUS to 17.
  const std::string target = EncodeLinkPiece(NavigationTarget(link, keysList_, key_));
  return RowDetailAddressText({programName_, HtmlEscape(pageName_), HtmlEscape(target),
                               WrittenProjectName(), WrittenKeyColumn()});
}

std::string ReportForm::WrittenProjectName() const {
  return projectFromRequest_ ? HtmlEscape(projectName_) : projectName_;
}

std::string ReportForm::WrittenKeyColumn() const {
  return keyColumnFromRequest_ ? HtmlEscape(keyColumn_) : keyColumn_;
}

std::string ReportForm::ColumnTag(const ReportColumnRequest& request) {
  if (!open_ && !Open(projectName_, keyColumn_)) {
    // Chosen after Open has run, because Open may have filled keyColumn_ from the project. It is
    // still empty here only when no key column was given or found.
    const char* comment = projectName_.empty() ? "<! ERROR: Project Name is required !>"
                          : keyColumn_.empty() ? "<! ERROR: Key Column Name is required !>"
                                               : "<! ERROR: Open Project failure !>";
    diag::NoteFailurePage(comment);
    return comment;
  }
  int formatCode = kFormatNone;
  int precision = -1;
  // A column of the row that the project lacks is still rendered, just without a format or
  // precision of its own.
  if (const CZeltoColumn* column = ProjectColumn(*loaded_.project, request.name)) {
    formatCode = FormatNameCode(column->formatName);
    precision = static_cast<std::int16_t>(column->effectivePrecision());
  }
  // The tag's own settings win over the project's: a Currency price shown as $9,250 becomes 9250.0
  // with FORMAT=Fixed Precision=1.
  if (request.formatName) formatCode = FormatNameCode(*request.formatName);
  if (request.precision) precision = *request.precision;
  std::string result =
      RenderColumn(request.name, formatCode, precision, request.altSrc, request.attributes);
  // Adds WIDTH spaces instead of filling up to WIDTH: "Opel" with width 6 becomes 10 characters
  // long, and with width 4 it stays as it is.
  if (request.width > 0 && result.size() < static_cast<std::size_t>(request.width)) {
    result.append(static_cast<std::size_t>(request.width), ' ');
  }
  return result;
}

bool ReportForm::Open(std::string_view projectName, std::string_view keyColumn) {
  std::pair<std::string, std::string> asked{projectName, keyColumn};
  if (failedOpens_.count(asked) != 0) {
    // Drops a row opened earlier for another project, so that later tags cannot show its values
    // under the new name.
    Close();
    return false;
  }
  if (OpenOnce(projectName, keyColumn)) return true;
  failedOpens_.insert(std::move(asked));
  failedOpens_.insert({std::string(projectName), keyColumn_});  // the key column it found
  return false;
}

bool ReportForm::OpenOnce(std::string_view projectName, std::string_view keyColumn) {
  // Starting closed means that every early return leaves open_ false.
  Close();
  if (projectName.empty() || LoadReportProject(loaded_, projectDirectory_, reportDirectory_,
                                               projectName) != kProjectLoaded) {
    return false;
  }
  const CR7zeltoDoc& project = *loaded_.project;
  std::string keyName(keyColumn);
  if (keyName.empty()) {
    for (std::size_t i = 1; i < project.columnCount(); ++i) {
      if (project.column(i).linkKind == kLinkDetail) {
        // The key is the column that the link points to, not the column carrying the link: Make
        // linking by Id gives "Id".
        keyName = project.column(i).linkColumnName;
        break;
      }
    }
    if (keyName.empty()) return false;
    keyColumn_ = keyName;
    keyColumnFromRequest_ = false;
  }
  // The SQL gets the project's spelling of the name, never the caller's text, and a table column
  // outside the project is refused as key.
  const CZeltoColumn* key = ProjectColumn(project, keyName);
  if (key == nullptr) return false;

  const CZeltoConnection& settings = project.grid.connection;
  connection_ = std::make_unique<DbConnection>();
  connection_->setTimeouts(timeouts_);
  if (connection_->Connect(settings.dataSource, settings.userId, settings.password) !=
      EngineError::kNone) {
    Close();
    return false;
  }
  std::optional<DbColumn> keyType = DescribeKeyColumn(*connection_, settings.tableName, key->name);
  cursor_ = std::make_unique<DbStatement>(*connection_);
  // Only the first row fetched is used when several share the key; no row at all counts as a
  // failure.
  if (!keyType || !SelectByKey(*cursor_, "*", settings.tableName, key->name, *keyType, key_) ||
      !cursor_->Fetch()) {
    Close();
    return false;
  }
  // Long texts are read once, in column order, while the cursor stands on the row.
  longTexts_.assign(static_cast<std::size_t>(cursor_->columnCount()), std::nullopt);
  // Entries stay empty for columns of other types and for texts that cannot be read; RenderColumn
  // relies on one entry per result column.
  for (int i = 0; i < cursor_->columnCount(); ++i) {
    if (cursor_->column(i).sqlType != sqltype::kLongVarchar) continue;
    if (std::optional<std::string_view> text = cursor_->LongText(i)) {
      longTexts_[static_cast<std::size_t>(i)] = std::string(text->substr(0, kLongTextLimit));
    }
  }
  open_ = true;
  return true;
}

// The cursor goes before the connection it was built on. The null checks allow repeated calls,
// also after a half-finished open. Names and remembered failures are kept.
void ReportForm::Close() {
  open_ = false;
  longTexts_.clear();
  if (cursor_) cursor_->Close();
  cursor_.reset();
  if (connection_) connection_->Disconnect();
  connection_.reset();
}

std::string ReportForm::RenderColumn(std::string_view name, int formatCode, int precision,
                                     std::string_view altSrc, std::string_view attributes) {
  if (!open_) return std::string();
  int index = -1;
  // Searches the columns of the row, not those of the project; the first match counts.
  for (int i = 0; i < cursor_->columnCount(); ++i) {
    if (EqualsIgnoreCase(cursor_->column(i).name, name)) {
      index = i;
      break;
    }
  }
  if (index < 0) return "<<Zelto Column Not Found>>";
  const DbColumn& column = cursor_->column(index);
  const std::int16_t type = column.sqlType;
  if (type == sqltype::kLongVarchar) {
    return longTexts_[static_cast<std::size_t>(index)].value_or(std::string());
  }
  if (sqltype::IsBinaryType(type)) {
    // The picture's bytes are not written here. The link repeats project, key column and key, so
    // that the Binary command can find the same row.
    const std::string key = EncodeLinkPiece(key_);
    std::string tag = "<img src='" + programName_ + "?Binary&Project=" + WrittenProjectName() +
                      "&BinaryColumn=" + std::string(name) + "&KeyColumn=" + WrittenKeyColumn() +
                      "&Key=" + HtmlEscape(key);
    if (!altSrc.empty()) tag += "&ALTSRC=" + std::string(altSrc);
    tag += "'";
    if (!attributes.empty()) tag += " " + std::string(attributes);
    return tag + ">";
  }
  // Reads from the cursor's row buffer, which is why the cursor stays open on the key row until
  // Close.
  std::string value = CellText(ReadCell(cursor_->rowBuffer(), column), formatCode, precision);
  return escapeValues_ ? HtmlEscape(value) : value;
}

}  // namespace zelto
