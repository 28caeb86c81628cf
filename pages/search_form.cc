/*
 * Writes the search form's HTML into the request's page in two halves, with room between them for
 * the caller's own table rows. The top opens the page, form and table and writes the title,
 * headings and inputs; the footer closes them and adds hidden fields for what the inputs do not
 * carry. The top must come first: it resets formWroteTargets, which the target inputs then set and
 * FormWroteTargets reports. The footer passes on parameters that are still unread, so whatever
 * reads parameters has to run before it. Both halves write nothing without a project or columns.
 */
#include "pages/search_form.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "cgi/request_intake.h"
#include "cgi/server_request.h"
#include "model/column_names.h"
#include "model/zelto_column.h"
#include "model/zelto_doc.h"
#include "platform/ascii_text.h"
#include "platform/file_system.h"
#include "text/encodings.h"
#include "text/number_text.h"

namespace zelto {
namespace {

int ShownColumnCount(const CServerRequest& request) { return request.shownColumnCount; }

// "<th>", "<th align=center>" or "<th align=right>" for a heading alignment.
const char* HeadingOpening(int alignment) {
  if (alignment == 2) return "<th align=right>";
  if (alignment == 1) return "<th align=center>";
  return "<th>";
}

// The value part of a text input, ending the tag.
std::string TextInputValue(const CZeltoColumn& column) {
  // The caller has already opened the value attribute; each return here ends it and the tag. For a
  // numeric column the minimum and maximum flags win over the target's text and show as Min or
  // Max.
  const std::string& target = column.targetText;
  if (column.dataTypeCode() != kTypeNumeric || target.empty()) {
    return HtmlEscape(target) + "\">\n";
  }
  if (column.targetIsMinimum != 0) return "Min\">\n";
  if (column.targetIsMaximum != 0) return "Max\">\n";
  if (column.formatName == kFormatNames.Name(kFormatPercent)) {  // letter case counts
    // The target is held as a fraction and shown as a percentage: 0.075 becomes 7.5, written with
    // 2 decimals in a width of 5 when no precision is set. With precision 3 it gets 3 decimals in
    // a width of 6.
    double value = LeadingCNumber(target) * 100.0;
    std::uint16_t precision = column.effectivePrecision();
    int width = 5;
    int decimals = 2;
    if (precision != CZeltoColumn::kPrecisionNone) {
      // One digit each for width and decimals: precisions beyond 6 show 6 decimals.
      decimals = std::min<int>(precision, 6);
      width = decimals + 3;
    }
    return PaddedFixedText(value, width, decimals) + "\">\n";
  }
  // A negative amount is shown in parentheses in place of its sign: -500 becomes (500).
  if (column.formatName == kFormatNames.Name(kFormatCurrency) && target[0] == '-') {
    return "(" + HtmlEscape(std::string_view(target).substr(1)) + ")\">\n";
  }
  return HtmlEscape(target) + "\">\n";
}

// The target input of one shown data column.
std::string TargetInput(CServerRequest& request, const CZeltoColumn& column) {
  const std::string name = column.displayName();
  const std::string& target = column.targetText;
  // A column that hides its input still sends its target, so the next submission keeps it. Without
  // a target the hidden input has no name, and browsers do not submit such inputs.
  if (column.showTargetInput == 0) {
    if (target.empty()) return "<INPUT TYPE = \"hidden\">";
    request.formWroteTargets = true;
    return "<INPUT TYPE = \"hidden\" NAME=\"" + name + "\" value=\"" + HtmlEscape(target) + "\">";
  }
  if (!column.valueList.empty()) {
    std::string input = "<SELECT NAME=\"" + name + "\">";
    input += target.empty() ? "<OPTION SELECTED>(None)\n" : "<OPTION>(None)\n";
    for (const std::string& value : column.valueList) {
      // The match ignores letter case, but the list's own spelling is written and sent. Only a
      // match counts as a written target here, whereas the text input further down counts even
      // when it is empty.
      if (EqualsIgnoreCase(value, target)) {
        input += "<OPTION SELECTED>" + value;
        request.formWroteTargets = true;
      } else {
        input += "<OPTION>" + value;
      }
    }
    input += "</SELECT>";
    return input;
  }
  request.formWroteTargets = true;
  return "<INPUT NAME=\"" + name + "\" size=\"" + std::to_string(int{column.inputWidth} - 1) +
         "\" value=\"" + TextInputValue(column);
}

// Weights 1, 4, 16 and 32 select Least, Little, Very and Most; any other weight, 8 among them,
// selects Some. Each text starts by closing the NAME attribute that ImportanceInput opened.
const char* ImportanceChoices(std::uint16_t importance) {
  switch (importance) {
    case 1:
      return "\"><OPTION SELECTED>Least<OPTION>Little<OPTION>Some<OPTION>Very<OPTION>Most</SELECT>";
    case 4:
      return "\"><OPTION>Least<OPTION SELECTED>Little<OPTION>Some<OPTION>Very<OPTION>Most</SELECT>";
    case 16:
      return "\"><OPTION>Least<OPTION>Little<OPTION>Some<OPTION SELECTED>Very<OPTION>Most</SELECT>";
    case 32:
      return "\"><OPTION>Least<OPTION>Little<OPTION>Some<OPTION >Very<OPTION "
             "SELECTED>Most</SELECT>";
    default:
      return "\"><OPTION>Least<OPTION>Little<OPTION SELECTED>Some<OPTION>Very<OPTION>Most</SELECT>";
  }
}

// The importance input of one shown data column.
std::string ImportanceInput(CServerRequest& request, const CZeltoColumn& column) {
  if (column.showImportanceInput != 0) {
    return "<SELECT NAME=\"RI_" + column.displayName() + ImportanceChoices(column.importance);
  }
  // The hidden field repeats the importance that the request sent, not the column's own weight.
  // The lookup uses the field name in capitals, and the field is written back under that same
  // name.
  const std::string field = ToUpperAscii("RI_" + column.displayName());
  std::optional<std::string> value = request.GetValue(field);
  if (!value) return "<INPUT TYPE = \"hidden\">";
  return "<INPUT TYPE = \"hidden\" NAME=\"" + field + "\" value=\"" + HtmlEscape(*value) + "\">";
}

// The search button appears once: in this row when the rank column has a heading, else in the rank
// column's place in WriteHeadingRow. The spans add up to the shown columns plus one for the rank:
// with 3 shown, 1 and 3 beside a title, or 4 for a cell alone.
void WriteTitleRow(CServerRequest& request, const CR7zeltoDoc& project, bool inputs) {
  const CZeltoColumn& rank = project.column(0);
  const int shown = ShownColumnCount(request);
  const bool titled = !project.pageTitle.empty();
  if (!rank.heading.empty() && inputs) {
    std::string row = "<tr><th align=";
    row += titled ? "left" : "center";
    row += " colspan=" + std::to_string(titled ? 1 : shown + 1) + ">" + kSearchButton + "</th>";
    if (titled) {
      row +=
          "<th align=center colspan=" + std::to_string(shown) + ">" + project.pageTitle + "</th>";
    }
    row += "</tr>\n";
    request.AppendPage(row);
  } else if (titled) {
    request.AppendPage("<tr><th align=center colspan=" + std::to_string(shown + 1) + ">" +
                       project.pageTitle + "</th></tr>\n");
  }
}

void WriteHeadingRow(CServerRequest& request, const CR7zeltoDoc& project, bool inputs) {
  const CZeltoColumn& rank = project.column(0);
  std::string row = "<tr>";
  if (rank.heading.empty() && inputs) row += std::string("<th>") + kSearchButton + "</th>";
  // Column 0 is the rank column. Without a heading it is skipped, as the button takes its cell
  // when the form has inputs.
  for (std::size_t i = rank.heading.empty() ? 1 : 0; i < project.columnCount(); ++i) {
    const CZeltoColumn& column = project.column(i);
    if (!ShownInTable(column)) continue;
    int alignment = column.headingAlignment;
    if (alignment == -1) alignment = project.grid.headingAlignmentDefault;
    row += HeadingOpening(alignment);
    row += column.heading + "</th>\n";
  }
  row += "</tr>";
  request.AppendPage(row);
}

// A row of inputs, one cell a shown data column, headed by `title` when `any` column shows such
// an input; without one the inputs (hidden ones) are written bare.
void WriteInputRow(CServerRequest& request, const CR7zeltoDoc& project, bool any, const char* title,
                   std::string (*input)(CServerRequest& request, const CZeltoColumn& column)) {
  if (any) {
    request.AppendPage(std::string("<tr><th><font size=-1 color=\"blue\">") + title + "</th>");
  }
  // Starts after the rank column, whose place in the row the title cell takes.
  for (std::size_t i = 1; i < project.columnCount(); ++i) {
    const CZeltoColumn& column = project.column(i);
    if (!ShownInTable(column)) continue;
    std::string cell = any ? "<th>" : "";
    cell += input(request, column);
    request.AppendPage(cell);
    if (any) request.AppendPage("</th>");
  }
  if (any) request.AppendPage("</tr>");
}

}  // namespace

// Mode 1 shows a column at all times, mode 2 only while it has a target, and other modes not at
// all. The shown columns can thus change from one request to the next.
bool ShownInTable(const CZeltoColumn& column) {
  return column.tableDisplayMode == 1 ||
         (column.tableDisplayMode == 2 && !column.targetText.empty());
}

bool FormWroteTargets(const CServerRequest& request) { return request.formWroteTargets; }

void WriteSearchFormTop(CServerRequest& request, const SearchPageSettings& settings, bool results) {
  if (request.project == nullptr || request.project->columnCount() == 0) return;
  const CR7zeltoDoc& project = *request.project;
  request.AppendPage("<html>\n");
  const std::string& header = results ? project.resultsHeaderFile : project.searchHeaderFile;
  // A header file replaces the built-in head and body opening, so it has to bring its own.
  if (header.empty()) {
    request.AppendPage("<head>\n<title>Zelto</title>\n</head>\n<body>\n<font size -2>\n");
  } else {
    IncludeFile(request, settings, header);
  }
  request.AppendPage("<FORM ACTION=\"" + request.programName + "?Table\" METHOD=\"post\">\n");
  request.AppendPage("<INPUT TYPE=\"hidden\" NAME=\"Project\" VALUE=\"" +
                     HtmlEscape(request.projectName) + "\">\n");
  request.AppendPage("<table border=1>\n");
  const bool inputs = settings.anyTargetInput || settings.anyImportanceInput;
  WriteTitleRow(request, project, inputs);
  WriteHeadingRow(request, project, inputs);
  request.formWroteTargets = false;
  WriteInputRow(request, project, settings.anyTargetInput, "Targets", &TargetInput);
  WriteInputRow(request, project, settings.anyImportanceInput, "Importance", &ImportanceInput);
}

void WriteSearchFormFooter(CServerRequest& request, const SearchPageSettings& settings,
                           bool results) {
  if (request.project == nullptr || request.project->columnCount() == 0) return;
  const CR7zeltoDoc& project = *request.project;
  request.AppendPage("<tr>\n<th colspan=" + std::to_string(ShownColumnCount(request) + 1) +
                     " align=left> <font size=-1>...Powered by <A HREF=\"" + kMakerSite +
                     "\"><i>Zelto</font></A></th><tr>\n");
  request.AppendPage("</td>\n</table>\n");
  request.AppendPage("<INPUT TYPE= \"hidden\" NAME = \"ZltHdr2\" VALUE = \"ZltHdr2\">\n");
  // Columns outside the table still keep their targets: each goes along as a hidden field with its
  // importance as a word, which is what the visible importance list sends too.
  for (std::size_t i = 1; i < project.columnCount(); ++i) {
    const CZeltoColumn& column = project.column(i);
    if (ShownInTable(column) || column.targetText.empty()) continue;
    const std::string name = column.displayName();
    request.AppendPage("\n<INPUT TYPE = \"hidden\" NAME=\"" + name + "\" value=\"" +
                       HtmlEscape(column.targetText) + "\">\n");
    request.AppendPage("<INPUT TYPE = \"hidden\" NAME=\"RI_" + name + "\" value=\"" +
                       ImportanceName(static_cast<std::int16_t>(column.importance)) + "\">\n");
  }
  for (const auto& [name, value] : request.parameters) {
    if (value.WasRead()) continue;
    // Escaped straight into the page: a large value is not copied on the way.
    request.AppendPage("<INPUT TYPE= \"hidden\" NAME = \"");
    AppendHtmlEscaped(request.pageText, name);
    request.AppendPage("\" VALUE = \"");
    AppendHtmlEscaped(request.pageText, value.Peek());
    request.AppendPage("\">\n");
  }
  request.AppendPage("</form>\n");
  const std::string& footer = results ? project.resultsFooterFile : project.searchFooterFile;
  if (!footer.empty()) IncludeFile(request, settings, footer);
  request.AppendPage("</body>\n</html>\n");
}

// Looks in the project file's directory first and then, if one is set, in the project directory. A
// file found in neither adds nothing to the page, and the caller is not told.
void IncludeFile(CServerRequest& request, const SearchPageSettings& settings,
                 std::string_view name) {
  std::optional<std::string> bytes = fs::ReadFile(JoinPath(settings.projectFileDirectory, name));
  if (!bytes && !settings.projectDirectory.empty()) {
    bytes = fs::ReadFile(JoinPath(settings.projectDirectory, name));
  }
  if (!bytes) return;
  // Text reading: each CR LF pair is one LF.
  std::string text;
  text.reserve(bytes->size());
  for (std::size_t i = 0; i < bytes->size(); ++i) {
    // Drops a CR only when an LF follows; a lone CR stays.
    if ((*bytes)[i] == '\r' && i + 1 < bytes->size() && (*bytes)[i + 1] == '\n') continue;
    text.push_back((*bytes)[i]);
  }
  // The text goes out in blocks of 2047 bytes, counted after the line ends are folded, and each
  // block stops at its first NUL. With a NUL at offset 100, offsets 100 to 2046 are left out and
  // output resumes at 2047.
  constexpr std::size_t kBlock = 2047;
  for (std::size_t start = 0; start < text.size(); start += kBlock) {
    std::string_view block = std::string_view(text).substr(start, kBlock);
    request.AppendPage(block.substr(0, block.find('\0')));
  }
}

}  // namespace zelto
