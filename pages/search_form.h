// The search form: the top and the bottom of the page the "Table" command writes. The top is the
// HTML head (or the designer's header file), a form that posts back to the Table command and the
// first rows of its table: title, headings, target inputs and importance choices. The bottom
// closes the table, carries the state that has no visible input (targets of hidden columns, the
// request's unread parameters), closes the form and appends the designer's footer file.
//
// The field names are the search fields: a column's target travels under the column's name, its
// importance under "RI_" + the name. Values that came from the visitor (targets, importances,
// unread parameters, the project name) are HTML-escaped where they are written back, so a request
// cannot put markup into the page; texts of the project and of its files are written as they are.
#pragma once

#include <string>
#include <string_view>

namespace zelto {

class CServerRequest;
class CZeltoColumn;

// What the page needs besides the request and its loaded project.
struct SearchPageSettings {
  std::string projectFileDirectory;   // the directory the project file was read from
  std::string projectDirectory;       // the configured project directory ("ZLT")
  std::string iconsWebPath;           // the configured web path of the grade icons ("ZeltoIcons")
  bool anyTargetInput = false;        // some shown column offers a target input
  bool anyImportanceInput = false;    // some shown column offers an importance choice
  bool escapeDatabaseValues = false;  // every database value is HTML-escaped where it is written
};

// The fixed submit button of the form.
inline constexpr const char* kSearchButton =
    "<INPUT TYPE=image NAME=\"\" SRC=\"/ZeltoGraphics/zbutton.gif\" ALIGN=top BORDER=0 "
    "ALT=\"Zelto Now!\">";

// The address of the "Powered by" link in the footer.
inline constexpr const char* kMakerSite = "http://www.zelto.com/";

// True when a column gets a cell (and a heading) in the results table: display mode 1, or 2
// while the column has a target.
bool ShownInTable(const CZeltoColumn& column);

// Appends everything up to and including the importance row; the table and the form stay open.
// `results` picks the results header file instead of the search-page header file. Sets the
// request's form-wrote-targets flag (FormWroteTargets) when a target input or a hidden target was
// written. Needs the request's project; without one nothing is written.
void WriteSearchFormTop(CServerRequest& request, const SearchPageSettings& settings, bool results);

// Appends the bottom from the "Powered by" row to the end of the document. `results` picks the
// results footer file instead of the search-page footer file. Needs the request's project.
void WriteSearchFormFooter(CServerRequest& request, const SearchPageSettings& settings,
                           bool results);

// Appends the file `name` looked for in the project file's directory, then in the project
// directory; a file found in neither place appends nothing. CR LF pairs become LF; the text is
// taken in blocks of up to 2047 bytes, each ending early at a NUL byte.
void IncludeFile(CServerRequest& request, const SearchPageSettings& settings,
                 std::string_view name);

// Whether the form wrote at least one target input or hidden target (kept in the request's first
// handler flag). The results table draws a rank column of display mode 2 only then.
bool FormWroteTargets(const CServerRequest& request);

}  // namespace zelto
