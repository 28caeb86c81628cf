// The template engine of the "Template" command: the state of one template page, the result
// codes of its tags, and the tag table through which a tag word finds its handler.
//
// A template is an HTML file with `{Zelto Word ...}` tags. The command reads it, substitutes the
// request's `^NAME^` values, copies the text to the answer and hands every tag to the handler of
// its word. The search runs lazily, the first time a tag needs rows. Each handler reads its
// tokens from the tag's own TemplateText and returns a result code: kTagDone, kNotATag, or the
// number of a message (a tag error; 8, 9 and 10 end the page).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/request/search_preparation.h"
#include "engine/search_engine.h"
#include "text/template_text.h"

namespace zelto {

class CResponse;
class CServerRequest;
class CR7zeltoDoc;

inline constexpr int kTagDone = 101;  // the tag is done
inline constexpr int kNotATag = 102;  // not a tag of this engine: written back as it stands

// The state of one template request.
struct TemplatePage {
  TemplatePage(CServerRequest& requestIn, CResponse& outIn) : request(requestIn), out(outIn) {}

  CServerRequest& request;
  CResponse& out;
  TemplateText text;  // the template
  // The search state: project name, key column and key, start row, rows per page (rowsToShow,
  // 0 while not set), row count, search done, stored error, column map and extra columns.
  TemplateSearch search;
  int currentRow = 0;
  int currentRank = 0;
  bool rowSelected = false;  // the current row was set from the search that ran
  std::string pageName;
  std::string scriptPath;
  int debugMode = 0;  // 0 none, 2 "Display", 3 "Comment"
  std::string errorParameter;
  bool skipping = false;
  int detailDepth = 0;
  // Offsets in the template text where a request value was refused, and the tag being handled
  // (its text's offsets in the template text).
  std::vector<std::size_t> refusedOffsets;
  std::size_t tagBegin = 0;
  std::size_t tagEnd = 0;

  // What a search that found rows ran with: a detail block that asks for the same gets its rows.
  struct SearchInputs {
    std::string projectName, keyColumn, keyValue;
    int startRow = 0;
    int rowsToShow = 0;
    bool operator==(const SearchInputs&) const = default;
  };
  std::optional<SearchInputs> ranWith;

  void Write(std::string_view html);
  // Runs the search when it has not run (kTagDone when rows are ready or the search already ran;
  // otherwise its status) and selects the start row the first time.
  int RunSearch();
  // Discards a search that ran, with its engine, project and extra columns, so that it runs again.
  void DiscardSearch();
  // When the search ran and found rows with the inputs it has now (project, key column and key,
  // start row, rows per page), selects the start row again, as a search run anew would, and is
  // true; otherwise false.
  bool ReuseSearch();
  // The loaded project after a successful search, else null.
  const CR7zeltoDoc* Project() const;
  // Result column `index` in the current row: (ok, score, text); a row that cannot be fetched
  // gives empty text and no score.
  ColumnText Cell(int index);
  // True when a request value was refused inside the tag being handled.
  bool TagHasRefusedValue() const;
};

// A tag handler: the page and the tag's own text, positioned after the tag word.
using TagHandler = int (*)(TemplatePage& page, TemplateText& tag, std::string_view word);

struct TemplateTag {
  const char* word;  // compared without regard to case
  TagHandler handler;
  bool whileSkipping = false;  // also handled inside the false branch of an If
};

// The tag words and their handlers (new tags are added to this table).
std::span<const TemplateTag> TemplateTags();

// Processes one tag text (between the braces): kNotATag unless its first token is "Zelto"; then
// the handler of its word (a word starting "QP_" is the QP_ tag); message 1 for any other word or
// none. While skipping only If, Else and Endif are handled.
[[nodiscard]] int ProcessTag(TemplatePage& page, std::string_view tagText);

// The handlers, by group.
int IfTag(TemplatePage& page, TemplateText& tag, std::string_view word);
int ElseTag(TemplatePage& page, TemplateText& tag, std::string_view word);
int EndifTag(TemplatePage& page, TemplateText& tag, std::string_view word);
int ProjectTag(TemplatePage& page, TemplateText& tag, std::string_view word);
int BeginDetailTag(TemplatePage& page, TemplateText& tag, std::string_view word);
int EndDetailTag(TemplatePage& page, TemplateText& tag, std::string_view word);
int RowsTag(TemplatePage& page, TemplateText& tag, std::string_view word);
int PagingTag(TemplatePage& page, TemplateText& tag, std::string_view word);  // Next .. Last
int ColumnTag(TemplatePage& page, TemplateText& tag, std::string_view word);
int SqlTag(TemplatePage& page, TemplateText& tag, std::string_view word);
int PageTag(TemplatePage& page, TemplateText& tag, std::string_view word);
int StartTag(TemplatePage& page, TemplateText& tag, std::string_view word);
int RowNumTag(TemplatePage& page, TemplateText& tag, std::string_view word);
int TargetsTag(TemplatePage& page, TemplateText& tag, std::string_view word);
// The notices of targets that were not used as given ("" when there are none).
int NoticesTag(TemplatePage& page, TemplateText& tag, std::string_view word);
int ParametersTag(TemplatePage& page, TemplateText& tag, std::string_view word);
int KeyTag(TemplatePage& page, TemplateText& tag, std::string_view word);
int KeyColumnTag(TemplatePage& page, TemplateText& tag, std::string_view word);
int EnvironmentTag(TemplatePage& page, TemplateText& tag, std::string_view word);
int QueryStringTag(TemplatePage& page, TemplateText& tag, std::string_view word);
int DebugTag(TemplatePage& page, TemplateText& tag, std::string_view word);
int QpTag(TemplatePage& page, TemplateText& tag, std::string_view word);

// Resolves a tag's column name (upper case): runs the search first (its failure is returned);
// "RANK" / "RANK COLUMN" is the rank column (index -1); else the column map (project and extra
// columns); else a name starting with a digit is taken as a result column index below the
// project's column count; else message 15 with the name as error parameter.
struct ResolvedColumn {
  int result = kTagDone;
  int index = -1;
};
ResolvedColumn ResolveColumn(TemplatePage& page, std::string_view upperName);

// The integer value of a text as C's atoi reads it (blanks, sign, leading digits; 0 without),
// held within 32 bits.
int IntegerValue(std::string_view text);

}  // namespace zelto
