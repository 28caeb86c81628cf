/*
 * Keeps the state that the tags of one page share and sends each tag to its handler. ProcessTag
 * reads a tag's first two words and looks the second up in the table. Handlers that need rows go
 * through RunSearch or ResolveColumn, so the first of them starts the search and later ones find
 * it done. The results stay in the request's engine and project, while the page holds the current
 * row that Cell reads. DiscardSearch clears the way for a new search; ReuseSearch spares one whose
 * inputs have not changed.
 */
#include "pages/template_page.h"

#include <climits>

#include "cgi/response.h"
#include "cgi/server_request.h"
#include "engine/search_engine.h"
#include "model/zelto_column.h"
#include "model/zelto_doc.h"
#include "pages/ranked_row.h"
#include "platform/ascii_text.h"

namespace zelto {

void TemplatePage::Write(std::string_view html) { out.AppendText(html); }

int TemplatePage::RunSearch() {
  if (search.run) return kTagDone;
  int result = RunTemplateSearch(request, search);
  // The start row is taken once per search, so a later call cannot move the page back from a row
  // it has reached. A search that ran without becoming ready leaves ranWith empty, and ReuseSearch
  // then refuses it.
  if (search.run && !rowSelected) {
    rowSelected = true;
    if (result == kTemplateReady) {
      currentRow = search.startRow;
      currentRank = search.startRank;
      ranWith = SearchInputs{search.projectName, search.keyColumn, search.keyValue, search.startRow,
                             search.rowsToShow};
    }
  }
  return result;
}

// The inputs (project name, key, start row, rows per page) stay, since the next RunSearch reads
// them. The current row and rank also keep their old values until a search succeeds.
void TemplatePage::DiscardSearch() {
  request.engine = NoOwned<CSearchEngine>();
  request.project = NoOwned<CR7zeltoDoc>();
  search.extraColumns.clear();
  search.nameMap.clear();
  search.run = false;
  search.status = kTemplateNotRun;
  search.rankedCount = 0;
  // Left true, this would stop RunSearch from selecting the new search's start row.
  rowSelected = false;
  ranWith.reset();
  // The search run anew reads the targets anew and notes what it notes again.
  request.targetNotices.clear();
}

bool TemplatePage::ReuseSearch() {
  if (!search.run || !ranWith || !request.engine) return false;
  if (*ranWith != SearchInputs{search.projectName, search.keyColumn, search.keyValue,
                               search.startRow, search.rowsToShow}) {
    return false;
  }
  const RowPosition row = request.engine->GoToRow(search.startRow);
  if (!row.ok) return false;
  // The page's position changes only after the engine has reached the row, so a failed move leaves
  // both fields as they were.
  currentRow = search.startRow;
  currentRank = row.rank;
  return true;
}

const CR7zeltoDoc* TemplatePage::Project() const {
  return search.run ? request.project.get() : nullptr;
}

ColumnText TemplatePage::Cell(int index) {
  CSearchEngine* engine = request.engine.get();
  // ResolveColumn gives the rank the index -1, which is no result column, so it ends here with
  // empty text.
  if (engine == nullptr || !search.run || index < 0) return {false, -1, ""};
  EngineResultRows rows(*engine);
  ColumnText cell = RowCell(rows, currentRow, index);
  // Another tag may have selected another row since: select the page's row again.
  if (!cell.ok && rows.GoToRow(currentRow).ok) cell = RowCell(rows, currentRow, index);
  return cell;
}

// A refused value takes up no text, so its offset is that of whatever follows it. Both ends of the
// tag therefore count.
bool TemplatePage::TagHasRefusedValue() const {
  for (std::size_t offset : refusedOffsets) {
    if (offset >= tagBegin && offset <= tagEnd) return true;
  }
  return false;
}

int IntegerValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' ||
                             text[i] == '\r' || text[i] == '\f' || text[i] == '\v')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Stopping here keeps the sum from overflowing however many digits follow: "99999999999" gives
    // 2147483647.
    if (value > INT_MAX) {
      value = INT_MAX;
      break;
    }
  }
  return static_cast<int>(negative ? -value : value);
}

// The table is static, so the returned span stays valid for the whole run. Entries that give no
// third value are passed over while skipping.
std::span<const TemplateTag> TemplateTags() {
  static const TemplateTag kTags[] = {
      {"If", &IfTag, true},
      {"Else", &ElseTag, true},
      {"Endif", &EndifTag, true},
      {"Project", &ProjectTag},
      {"BeginDetail", &BeginDetailTag},
      {"EndDetail", &EndDetailTag},
      {"Rows", &RowsTag},
      {"Column", &ColumnTag},
      {"Next", &PagingTag},
      {"Previous", &PagingTag},
      {"First", &PagingTag},
      {"Last", &PagingTag},
      {"SQL", &SqlTag},
      {"Page", &PageTag},
      {"Start", &StartTag},
      {"Targets", &TargetsTag},
      {"Notices", &NoticesTag},
      {"Parameters", &ParametersTag},
      {"Key", &KeyTag},
      {"KeyColumn", &KeyColumnTag},
      {"RowNum", &RowNumTag},
      {"Environment", &EnvironmentTag},
      {"QueryString", &QueryStringTag},
      {"Debug", &DebugTag},
  };
  return kTags;
}

int ProcessTag(TemplatePage& page, std::string_view tagText) {
  TemplateText tag(tagText);
  std::optional<std::string> zelto = tag.NextToken(kTagDelimiters);
  // Tested before skipping is looked at, so foreign text in braces gives kNotATag in a false
  // branch too.
  if (!zelto || !EqualsIgnoreCase(*zelto, "Zelto")) return kNotATag;
  std::optional<std::string> word = tag.NextToken(kTagDelimiters);
  if (!word) return page.skipping ? kTagDone : 1;
  for (const TemplateTag& entry : TemplateTags()) {
    if (!EqualsIgnoreCase(*word, entry.word)) continue;
    if (page.skipping && !entry.whileSkipping) return kTagDone;
    return entry.handler(page, tag, *word);
  }
  // An unknown word in a false branch is no error; elsewhere it gives message 1.
  if (page.skipping) return kTagDone;
  if (word->size() >= 3 && EqualsIgnoreCase(std::string_view(*word).substr(0, 3), "QP_")) {
    return QpTag(page, tag, *word);
  }
  return 1;
}

ResolvedColumn ResolveColumn(TemplatePage& page, std::string_view upperName) {
  int result = page.RunSearch();
  if (result != kTagDone) return {result, -1};
  // The rank names are tested before the map, so a mapped column called "Rank" is not reached by
  // that name.
  if (EqualsIgnoreCase(upperName, "Rank") || EqualsIgnoreCase(upperName, "Rank Column")) {
    return {kTagDone, -1};
  }
  auto found = page.search.nameMap.find(upperName);
  if (found != page.search.nameMap.end()) return {kTagDone, found->second};
  const CR7zeltoDoc* project = page.Project();
  // Comes after the map, so a column whose own name starts with a digit is found by name first.
  // With 5 columns, "3" gives index 3, while "7" falls through to message 15.
  if (project != nullptr && !upperName.empty() && upperName[0] >= '0' && upperName[0] <= '9') {
    int index = IntegerValue(upperName);
    if (index < static_cast<int>(project->columnCount())) return {kTagDone, index};
  }
  page.errorParameter = std::string(upperName);
  return {15, -1};
}

}  // namespace zelto
