// The control tags of a template: conditional text, the project and its shared parameters,
// detail blocks, rows per page and the paging links.
#include <string>

#include "cgi/server_request.h"
#include "engine/search_engine.h"
#include "pages/results_table.h"
#include "pages/template_page.h"
#include "platform/ascii_text.h"
#include "text/encodings.h"

namespace zelto {
namespace {

// A request value that counts as given: present, not empty and not "(None)".
bool GivenValue(CServerRequest& request, std::string_view upperName) {
  std::optional<std::string> value = request.GetValue(upperName);
  // "(None)" is the first choice of a value map list, so a visitor who picked nothing counts as
  // having given no value.
  return value && !value->empty() && !EqualsIgnoreCase(*value, "(None)");
}

// KeyColumn, Key, Rows and Start of a Project or BeginDetail tag; any other parameter is
// message 6.
int SharedParameters(TemplatePage& page, TemplateText& tag) {
  // Each TakeParameter removes what it finds, so whatever is left at the end is unknown.
  tag.ParseTagParameters();
  std::string keyColumn = tag.TakeParameter("KeyColumn");
  // The first setting wins for KeyColumn, Key and Rows: a value from the request or an earlier tag
  // stays.
  if (page.search.keyColumn.empty() && !keyColumn.empty()) page.search.keyColumn = keyColumn;
  std::string key = tag.TakeParameter("Key");
  if (page.search.keyValue.empty() && !key.empty()) page.search.keyValue = key;
  std::string rows = tag.TakeParameter("Rows");
  // Rows is only checked when it is needed: with ROWS=4 in the request, a tag's Rows=0 is passed
  // over without message 4.
  if (page.search.rowsToShow <= 0 && !rows.empty()) {
    int value = IntegerValue(rows);
    if (value <= 0) return 4;
    page.search.rowsToShow = value;
  }
  // Start, unlike the three above, replaces an earlier value: START=1 with a tag's Start=5 begins
  // at row 5.
  std::string start = tag.TakeParameter("Start");
  if (!start.empty()) {
    int value = IntegerValue(start);
    if (value <= 0) return 5;
    page.search.startRow = value;
  }
  std::string remaining = tag.RemainingParameters();
  if (!remaining.empty()) {
    // The parameters taken above stay in force although the tag reports an error.
    page.errorParameter = remaining;
    return 6;
  }
  return kTagDone;
}

}  // namespace

// The state is a single flag, so conditions don't nest: the first Endif ends the skipping,
// whichever If began it.
int IfTag(TemplatePage& page, TemplateText& tag, std::string_view) {
  std::optional<std::string> name = tag.NextToken(kTagDelimiters, kTagQuotes);
  if (!name) {
    page.errorParameter = "If Parameter";
    return 3;
  }
  page.skipping = !GivenValue(page.request, ToUpperAscii(*name));
  return kTagDone;
}

int ElseTag(TemplatePage& page, TemplateText& tag, std::string_view) {
  tag.NextToken(kTagDelimiters);
  page.skipping = !page.skipping;
  return kTagDone;
}

int EndifTag(TemplatePage& page, TemplateText& tag, std::string_view) {
  tag.NextToken(kTagDelimiters);
  page.skipping = false;
  return kTagDone;
}

// With a name it sets the project, without one it writes the current name. A project already
// chosen stays, but the tag's shared parameters are still applied.
int ProjectTag(TemplatePage& page, TemplateText& tag, std::string_view) {
  std::optional<std::string> name = tag.NextToken(kTagDelimiters, kTagQuotes);
  if (name) {
    if (page.search.projectName.empty()) {
      page.search.projectName = *name;
      // Marks the search as not run and no row as selected, so that later tags work on the project
      // just named.
      page.search.run = false;
      page.search.status = kTemplateNotRun;
      page.rowSelected = false;
    }
    return SharedParameters(page, tag);
  }
  if (page.search.projectName.empty()) {
    page.errorParameter = "Project";
    return 3;
  }
  page.Write(HtmlEscape(page.search.projectName));
  return kTagDone;
}

int BeginDetailTag(TemplatePage& page, TemplateText& tag, std::string_view) {
  if (page.detailDepth == 1) return 25;
  // Set before the parameters are read, so after a failed BeginDetail its EndDetail still finds an
  // open block and doesn't report message 11.
  page.detailDepth = 1;
  int result = SharedParameters(page, tag);
  if (result != kTagDone) return result;
  // A search that ran with what this block asks for gives its rows again; anything else asks for
  // the search to run anew.
  if (page.search.run && !page.ReuseSearch()) page.DiscardSearch();
  result = page.RunSearch();
  if (result != kTagDone) return result;
  // EndDetail rewinds to this mark for each further row, so it is set only once the search has
  // succeeded.
  page.text.MarkPosition();
  return kTagDone;
}

int EndDetailTag(TemplatePage& page, TemplateText& tag, std::string_view) {
  if (page.detailDepth == 0) return 11;
  if (std::optional<std::string> extra = tag.NextToken(kTagDelimiters)) {
    page.errorParameter = *extra;
    page.search.run = false;
    page.search.status = kTemplateNotRun;
    page.rowSelected = false;
    page.detailDepth = 0;
    return 6;
  }
  if (page.search.run && page.request.engine) {
    int next = page.currentRow + 1;
    // Stops at the page size or at the last ranked row, whichever comes first: with start 20 and
    // 10 rows, row 25 doesn't exist and the block ends after five.
    if (next < page.search.startRow + page.search.rowsToShow) {
      RowPosition row = page.request.engine->GoToRow(next);
      if (row.ok) {
        page.currentRow = next;
        page.currentRank = row.rank;
        // detailDepth stays 1 while the block repeats; it is cleared only when no row is left.
        page.text.Rewind();
        return kTagDone;
      }
    }
  }
  page.detailDepth = 0;
  return kTagDone;
}

int RowsTag(TemplatePage& page, TemplateText& tag, std::string_view) {
  std::optional<std::string> rows = tag.NextToken(kTagDelimiters);
  if (page.search.rowsToShow <= 0) page.search.rowsToShow = IntegerValue(rows.value_or(""));
  return kTagDone;
}

int PagingTag(TemplatePage& page, TemplateText& tag, std::string_view word) {
  // The links need the number of ranked rows, so the search has to run first.
  int result = page.RunSearch();
  if (result != kTagDone) return result;
  if (page.search.projectName.empty()) return 7;
  const int start = page.search.startRow;
  const int rows = page.search.rowsToShow;
  const int count = page.search.rankedCount;
  const bool next = EqualsIgnoreCase(word, "Next");
  const bool previous = EqualsIgnoreCase(word, "Previous");
  const bool first = EqualsIgnoreCase(word, "First");
  int newStart = 0;
  if (next) {
    newStart = start + rows;
  } else if (previous) {
    // Never goes below the first row: start 5 with 10 rows gives 0.
    newStart = start - rows < 0 ? 0 : start - rows;
  } else if (!first) {  // Last
    if (rows <= 0) return 23;
    // The start of the last page: 25 rows by tens give 10 * (24 / 10) = 20. Taking 1 from the
    // count keeps 20 rows at 10 instead of an empty page at 20. The check above prevents a
    // division by zero.
    newStart = rows * ((count - 1) / rows);
  }

  // The request's parameters travel along, except the start, unchanged importances and empty
  // choices; names and values are encoded so that each pair arrives as it left.
  std::string query;
  for (auto& [name, value] : page.request.parameters) {
    if (EqualsIgnoreCase(name, "Start")) continue;
    value.MarkRead();
    const std::string& text = value.Peek();
    if (name.size() >= 3 && EqualsIgnoreCase(std::string_view(name).substr(0, 3), "RI_") &&
        text == "Some") {
      continue;
    }
    if (EqualsIgnoreCase(text, "(None)")) continue;
    query += "&" + EncodeLinkPiece(name) + "=" + EncodeLinkPiece(text);
  }

  tag.ParseTagParameters();
  std::string link = tag.TakeParameter("Link");
  std::string greyLink = tag.TakeParameter("GreyLink");
  std::string remaining = tag.RemainingParameters();
  if (!remaining.empty()) {
    page.errorParameter = remaining;
    return 6;
  }
  const bool forward = next || (!previous && !first);
  // Next and Last are grey when this page reaches the final row, Previous and First when it starts
  // at row 0. Without a GreyLink text that becomes message 23 or 22.
  const bool grey = forward ? start + rows >= count : start == 0;
  if (grey) {
    if (greyLink.empty()) return forward ? 23 : 22;
    page.Write(greyLink);
    return kTagDone;
  }
  const char* label = next ? "Next" : previous ? "Previous" : first ? "First" : "Last";
  page.Write("<a href=" + page.scriptPath + "?Template" + query +
             "&Start=" + std::to_string(newStart) + ">" + (link.empty() ? label : link) + "</a>");
  return kTagDone;
}

}  // namespace zelto
