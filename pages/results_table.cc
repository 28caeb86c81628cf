/*
 * Answers a table search with a page built in reading order: form, notices, ranked rows, footer.
 * TableCommand prepares the request and gathers the settings, then WriteTablePage runs the search
 * and hands each fetched row to a RowWriter. The writer remembers whether it drew a row-detail
 * link and from which result column the keys came. Once the rows are written, WriteKeysCookie uses
 * that column to walk the rows a second time.
 */
#include "pages/results_table.h"

#include <cstdint>
#include <string>

#include "cgi/server_config.h"
#include "cgi/server_request.h"
#include "engine/request/search_preparation.h"
#include "model/column_names.h"
#include "model/grades.h"
#include "model/zelto_column.h"
#include "model/zelto_doc.h"
#include "pages/target_notices.h"
#include "platform/diagnostics.h"
#include "text/encodings.h"
#include "text/link_address.h"

namespace zelto {
namespace {

// The leading space lets this follow an address or its closing quote directly.
std::string TargetAttribute(const CZeltoColumn& column) {
  return column.targetFrame.empty() ? std::string() : " TARGET=" + column.targetFrame;
}

// The row being written: the request, the page settings, the rows, the row index.
struct RowWriter {
  CServerRequest& request;
  const SearchPageSettings& settings;
  ResultRows& rows;
  int index = 0;
  bool detailLinkWritten = false;
  // Set together with detailLinkWritten, so it is meaningful only when that is true. If several
  // columns draw row-detail links, the last one drawn supplies the keys of the cookie.
  int keyColumn = -1;  // result column of the keys of the row-detail link drawn last

  std::string Text(int column) {
    if (column < 0) return std::string();
    return RowCell(rows, index, column).text;
  }

  // The link opening of `column`; `ownColumn` is the cell's own result column (-1 for the rank
  // cell, whose value is no column's). Returns whether a closing "</A>" is due.
  bool OpenLink(const CZeltoColumn& column, int ownColumn, const std::string& ownValue,
                std::string& html) {
    // Both the index and the name must be set, otherwise the link falls back to the cell's own
    // value.
    const bool hasLinkColumn = column.linkColumnIndex >= 0 && !column.linkColumnName.empty();
    const int valueColumn = hasLinkColumn ? column.linkColumnIndex : ownColumn;
    std::string value = hasLinkColumn ? Text(column.linkColumnIndex) : ownValue;
    switch (column.linkKind) {
      case kLinkValue:
        // A scheme that runs code leaves the cell as text without a link.
        if (value.empty() || !IsPermittedLinkAddress(value)) return false;
        html +=
            "<A HREF=" + (settings.escapeDatabaseValues ? EscapedUnquotedAddress(value) : value) +
            TargetAttribute(column) + ">";
        return true;
      case kLinkAddressValue:
        // Only the fixed address is checked, since the column value is appended to it in encoded
        // form: "/cgi/x.exe?id=" with "a b" gives "/cgi/x.exe?id=a+b".
        if (column.linkAddress.empty() || !IsPermittedLinkAddress(column.linkAddress)) return false;
        html += "<A HREF=" + column.linkAddress + EncodeLinkPiece(value) +
                CarriedParameters(request) + TargetAttribute(column) + ">";
        return true;
      case kLinkDetail:
        if (column.detailPageName.empty()) return false;
        // This address is quoted, so the carried parameters must be added before the closing quote
        // and TARGET after it.
        html += "<A HREF=\"" + request.programName + "?RowDetail&Page=" + column.detailPageName +
                "&Key=" + QuoteEscape(EncodeLinkPiece(value)) +
                "&Project=" + HtmlEscape(request.projectName) +
                "&KeyColumn=" + column.linkColumnName + CarriedParameters(request) + "\"" +
                TargetAttribute(column) + ">";
        detailLinkWritten = true;
        keyColumn = valueColumn;
        return true;
      default:
        return false;
    }
  }

  // Writes the row from its view, whose cells are the shown columns in project order.
  void Write(const CR7zeltoDoc& project, const RankedRowView& row) {
    const int rank = row.rank;
    const CGrades& grades = project.grades;
    const CZeltoColumn& rankColumn = project.column(0);
    std::string html;
    // Mode 1 shows the rank cell in any case, mode 2 only when the form wrote targets. Any other
    // mode hides it.
    const bool rankCell = rankColumn.tableDisplayMode == 1 ||
                          (rankColumn.tableDisplayMode == 2 && FormWroteTargets(request));
    if (rankCell) {
      if (rankColumn.alignment == 2) {
        html += "\n<tr>\n<td align=right>";
      } else if (rankColumn.alignment == 1) {
        html += "\n<tr>\n<td align=center>";
      } else {
        html += "\n<tr>\n<td>";
      }
      // The rank cell has no value of its own, so a kLinkValue link appears here only if a link
      // column supplies the address.
      bool close = OpenLink(rankColumn, -1, std::string(), html);
      html += RankContent(grades, settings.iconsWebPath, rank, rankColumn.displayFlags, index + 1);
      if (close) html += "</A>";
      html += "</td>";
    } else {
      // The empty cell keeps the data cells in the same table columns as when the rank is shown.
      html += "<tr><td></td>";
    }
    // Counts the shown columns only and indexes row.cells, so the view must be built from the same
    // columns in the same order. With the first data column hidden and the second shown, the
    // second has i = 2, own = 1 and cell 0.
    std::size_t shown = 0;
    for (std::size_t i = 1; i < project.columnCount(); ++i) {
      const CZeltoColumn& column = project.column(i);
      if (!ShownInTable(column)) continue;
      int alignment = column.alignment;
      // -1 means that the column has no alignment of its own and takes the project's default. The
      // rank cell has no such step and stays a plain cell.
      if (alignment == -1) {
        // The data-type name is compared with its letter case.
        alignment = column.dataTypeName == DataTypeName(kTypeNumeric)
                        ? project.grid.alignmentDefaultNumeric
                        : project.grid.alignmentDefaultOther;
      }
      if (alignment == 2) {
        html += "<td align=right>";
      } else if (alignment == 1) {
        html += "<td align=center>";
      } else {
        html += "<td>";
      }
      const int own = static_cast<int>(i) - 1;
      const ColumnText& cell = row.cells[shown++].shown;
      // The link gets the unescaped text because each kind of link encodes it in its own way.
      // Escaping it first would encode it twice.
      bool close = OpenLink(column, own, cell.text, html);
      html += CellContent(grades, settings.iconsWebPath, cell.score, column.displayFlags,
                          settings.escapeDatabaseValues ? HtmlEscape(cell.text) : cell.text,
                          !column.targetText.empty());
      if (close) html += "</A>";
      html += "</td>";
    }
    html += "\n</tr>\n";
    request.AppendPage(html);
  }
};

}  // namespace

std::string GradeSymbol(const CGrades& grades, std::string_view iconsWebPath, int score,
                        int flags) {
  const std::string prefix = JoinPath(iconsWebPath, grades.symbolBaseName);
  bool matched = false;
  // With thresholds 80, 50 and 0, a score of 79 gives grade 2 with matched set, while 49 falls
  // through to grade 3 with matched clear.
  const int number = GradeNumber(grades, score, &matched);
  const std::string source = prefix + std::to_string(number) + "." + grades.symbolExtension;
  const bool nextToText = (flags & (kShowValue | kShowScore)) != 0;
  if (nextToText) {
    return matched ? "<IMG SRC=\"" + source + "\" BORDER=0> "
                   : "<IMG SRC=\"" + source + "\"BORDER=0>";
  }
  return matched ? "<IMG SRC=\"" + source + "\">" : "<IMG SRC=\"" + source + "\"> ";
}

std::string RankContent(const CGrades& grades, std::string_view iconsWebPath, int rank, int flags,
                        int rowNumber) {
  std::string html;
  if (rank >= 0 && (flags & kShowSymbol) != 0)
    html += GradeSymbol(grades, iconsWebPath, rank, flags);
  if (rank >= 0 && (flags & kShowScore) != 0) {
    html += "<i><font size=-2> " + std::to_string(rank) + " </i></font>";
  }
  // The row number does not depend on the rank, so a row with rank -1 still shows it.
  if ((flags & kShowValue) != 0) html += " " + std::to_string(rowNumber) + " ";
  return html;
}

std::string CellContent(const CGrades& grades, std::string_view iconsWebPath, int score, int flags,
                        std::string_view value, bool hasTarget) {
  std::string html;
  if (ScoreShown(score, hasTarget) && (flags & kShowSymbol) != 0) {
    html += GradeSymbol(grades, iconsWebPath, score, flags);
  }
  if (ScoreShown(score, hasTarget) && (flags & kShowScore) != 0) {
    html += "<i><font size=-2> " + std::to_string(score) + " </i></font>";
  }
  // The value is inserted as given; escaping, where the settings ask for it, is the caller's part.
  if ((flags & kShowValue) != 0) html += value;
  return html;
}

std::string CarriedParameters(const CServerRequest& request) {
  std::string pairs;
  for (const auto& [name, value] : request.parameters) {
    // Parameters already read are left out, so the result depends on what was read before the
    // call. Peek leaves the flag alone, and repeated links therefore carry the same pairs.
    if (value.WasRead()) continue;
    // Encoding never shortens a text: a pair too long as it stands is too long encoded.
    if (pairs.size() + name.size() + value.Peek().size() + 2 > kCarriedParametersLimit) {
      return std::string();
    }
    pairs += "&" + EncodeLinkPiece(name) + "=" + EncodeLinkPiece(value.Peek());
    // Catches growth through encoding: 4096 double quotes pass the check above, but become 12288
    // bytes at three bytes each.
    if (pairs.size() > kCarriedParametersLimit) return std::string();
  }
  return pairs;
}

bool FitsKeysCookie(std::string_view key) {
  // As unsigned char, bytes from 0x80 up compare above 0x20 and are accepted; as signed char they
  // would be refused as control characters.
  for (unsigned char c : key) {
    if (c < 0x20 || c == 0x7F || c == ';' || c == ',' || c == '|') return false;
  }
  return true;
}

void WriteKeysCookie(CServerRequest& request, ResultRows& rows, int rowCount, int keyColumn) {
  constexpr std::string_view kName = "ZeltoKeys=";
  constexpr std::string_view kAttributes = "; path=/; expires=";
  // Each key adds its own closing bar, so 17 and 5 give "|17|5|". Name and attributes take 10 and
  // 18 bytes, which leaves 4068 for this list, bars included.
  std::string keys = "|";
  for (int n = 0; n < rowCount; ++n) {
    if (!rows.GoToRow(n).ok) continue;
    const std::string text = RowCell(rows, n, keyColumn).text;
    // An unfit key drops only its own row, whereas a key that is too long for the space left ends
    // the list.
    if (!FitsKeysCookie(text)) continue;
    // The list ends before the first key that would make the cookie too large.
    if (kName.size() + keys.size() + text.size() + 1 + kAttributes.size() > kKeysCookieLimit) break;
    keys += text;
    keys += "|";
  }
  request.SetExtraHeader("Set-Cookie: " + std::string(kName) + keys + std::string(kAttributes) +
                         "\n");
}

void TableCommand(CServerRequest& request) {
  PreparedProject prepared;
  if (!PrepareSearch(request, &prepared)) return;
  // Both pointers are needed below: the engine is dereferenced here and the project by the page.
  if (request.engine == nullptr || request.project == nullptr) return;
  SearchPageSettings settings;
  settings.projectFileDirectory = prepared.projectFileDirectory;
  settings.projectDirectory = request.Settings().projectDirectory;
  settings.iconsWebPath = request.Settings().iconsWebPath;
  settings.anyTargetInput = prepared.targetInputFlag;
  settings.anyImportanceInput = prepared.importanceInputFlag;
  settings.escapeDatabaseValues = request.Settings().administrator.escapeDatabaseValues;
  EngineResultRows rows(*request.engine);
  WriteTablePage(request, settings, rows);
}

namespace {

// The request's notices as one table row across the form's columns, above the result rows.
void WriteNoticeRow(CServerRequest& request) {
  const std::string notices = NoticesHtml(request, "Table");
  if (notices.empty()) return;
  // The extra column is the rank cell, which each row has even when it is empty.
  request.AppendPage("<tr><td colspan=" + std::to_string(request.shownColumnCount + 1) + ">" +
                     notices + "</td></tr>\n");
}

}  // namespace

bool SearchAsked(const CServerRequest& request) {
  return request.project != nullptr && (request.project->searchWithoutTargets != 0 ||
                                        request.anyTargetGiven || request.headerSwitch != 0);
}

void WriteTablePage(CServerRequest& request, const SearchPageSettings& settings, ResultRows& rows) {
  // Column 0 must exist, because every row reads it as the rank column.
  if (request.project == nullptr || request.project->columnCount() == 0) return;
  const CR7zeltoDoc& project = *request.project;
  if (!SearchAsked(request)) {
    // The notice has to be noted before WriteNoticeRow collects the notices. The same order holds
    // for NoteAfterSearch below.
    NoteMissingTarget(request);
    WriteSearchFormTop(request, settings, false);
    WriteNoticeRow(request);
    WriteSearchFormFooter(request, settings, false);
    return;
  }
  WriteSearchFormTop(request, settings, true);
  SearchResult result = rows.RunSearch();
  if (!result.ok) {
    request.MessagePage("Bad result set.");
    return;
  }
  NoteAfterSearch(request, rows, result.rankedCount);
  WriteNoticeRow(request);
  RowWriter writer{request, settings, rows};
  // Worked out once for all rows; its order is the one in which RowWriter takes the cells.
  const std::vector<int> shownColumns = ShownResultColumns(project);
  bool fetched = true;
  for (int n = 0; n < result.rankedCount; ++n) {
    const RankedRowView row = ReadRankedRow(rows, project, n, shownColumns);
    if (!row.ok) {
      diag::NoteFailurePage("Unable to fetch row: error 0");
      request.AppendPage("Unable to fetch row: error 0");
      fetched = false;
      break;
    }
    writer.index = n;
    writer.Write(project, row);
  }
  // The cookie comes after the loop because the key column is known only once links are drawn, and
  // because writing it moves through the rows again.
  if (fetched && writer.detailLinkWritten) {
    WriteKeysCookie(request, rows, result.rankedCount, writer.keyColumn);
  }
  // The header switch selects the results footer; a search started by targets alone keeps the
  // search footer.
  WriteSearchFormFooter(request, settings, request.headerSwitch != 0);
}

}  // namespace zelto
