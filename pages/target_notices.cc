/*
 * Finds text targets that matched none of the kept rows, and turns a request's notices into HTML.
 * NoteAfterSearch and NoteMissingTarget append to request.targetNotices, and NoticesHtml reads
 * that list, so both must have run before the page asks for the element. Each of them looks at
 * what the list already holds before it speaks of a target, which keeps one target from getting
 * two lines. The wording comes from the notice's kind and fields, and each suggestion becomes a
 * link that repeats the search.
 */
#include "pages/target_notices.h"

#include <algorithm>
#include <string_view>

#include "cgi/server_request.h"
#include "engine/request/target_checks.h"
#include "model/zelto_column.h"
#include "model/zelto_doc.h"
#include "pages/ranked_row.h"
#include "platform/ascii_text.h"
#include "text/encodings.h"

namespace zelto {
namespace {

// The comparison respects case, so callers pass the field name in upper case, as NoteAfterSearch
// stores it.
bool HasNoticeFor(const CServerRequest& request, std::string_view field) {
  return std::any_of(request.targetNotices.begin(), request.targetNotices.end(),
                     [&](const TargetNotice& n) { return n.fieldName == field; });
}

// The address of this request's search by `command` with `field` set to `value`.
std::string SearchWith(const CServerRequest& request, std::string_view command,
                       const std::string& field, const std::string& value) {
  std::string address = request.programName + "?" + std::string(command);
  bool replaced = false;
  // Copying every other parameter keeps the rest of the search unchanged. With program
  // "ZeltoSrv.exe", command "Table", COLOR=rad and the suggestion "red", the result is
  // "ZeltoSrv.exe?Table&COLOR=red".
  for (const auto& [name, parameter] : request.parameters) {
    const bool same = name == field;
    address += "&" + EncodeLinkPiece(name) + "=" + EncodeLinkPiece(same ? value : parameter.Peek());
    replaced = replaced || same;
  }
  // A field that was not sent is appended, so the link carries the suggested value in either case.
  if (!replaced) address += "&" + EncodeLinkPiece(field) + "=" + EncodeLinkPiece(value);
  return address;
}

std::string NoticeLine(const CServerRequest& request, std::string_view command,
                       const TargetNotice& notice) {
  std::string line = NoticeSentence(notice, &HtmlEscape);
  const std::size_t count = notice.suggestions.size();
  for (std::size_t i = 0; i < count; ++i) {
    line += SuggestionJoin(i, count);
    const std::string& known = notice.suggestions[i];
    // The finished address is escaped as a whole because SearchWith joins its pieces with plain
    // '&', which an attribute needs escaped.
    line += "<a href=\"" + HtmlEscape(SearchWith(request, command, notice.fieldName, known)) +
            "\">" + HtmlEscape(known) + "</a>";
  }
  if (count > 0) line += kSuggestionEnd;
  return line;
}

}  // namespace

void NoteAfterSearch(CServerRequest& request, ResultRows& rows, int rankedCount) {
  // A search that kept no rows gets no notice here, not even kNothingClose.
  if (request.project == nullptr || rankedCount <= 0) return;
  const CR7zeltoDoc& project = *request.project;
  for (std::size_t i = 1; i < project.columnCount(); ++i) {
    const CZeltoColumn& column = project.column(i);
    const bool exact = IsExactTextColumn(column);
    if (column.targetText.empty() || column.importance == 0 ||
        !(exact || IsPartTextColumn(column)) || KnownTextValues(column)) {
      continue;
    }
    const std::string field = ToUpperAscii(column.name);
    if (HasNoticeFor(request, field)) continue;
    // Result columns do not count the rank column at project index 0, so project column 3 is
    // result column 2.
    const int own = static_cast<int>(i) - 1;
    bool matched = false;
    // One row scoring above 0 settles the column. Otherwise all kept rows are visited, and one
    // that cannot be reached is passed over.
    for (int n = 0; n < rankedCount && !matched; ++n) {
      if (!rows.GoToRow(n).ok) continue;
      matched = RowCell(rows, n, own).score > 0;
    }
    if (matched) continue;
    auto parameter = request.parameters.find(field);
    TargetNotice notice;
    notice.kind = exact ? TargetNotice::Kind::kNoSuchValue : TargetNotice::Kind::kNoPartMatch;
    notice.columnLabel = NoticeLabel(column);
    notice.fieldName = field;
    // What the visitor sent is quoted in preference to the column's own target text, which serves
    // when the field has no parameter.
    notice.value =
        parameter != request.parameters.end() ? parameter->second.Peek() : column.targetText;
    notice.suggestions = ClosestValues(notice.value, HistogramTexts(column));
    request.targetNotices.push_back(std::move(notice));
  }
  // The best row first: when it scores 0, every row shown matches nothing.
  const RowPosition best = rows.GoToRow(0);
  // This notice has no field name and no suggestions, so its line carries no links.
  if (request.anyTargetGiven && best.ok && best.rank == 0) {
    TargetNotice notice;
    notice.kind = TargetNotice::Kind::kNothingClose;
    request.targetNotices.push_back(std::move(notice));
  }
}

void NoteMissingTarget(CServerRequest& request) {
  if (!request.HasValue("ZLTHDR2") || request.anyTargetGiven) return;
  // A target that was left out has its own line already; so has a missing target noted before.
  const bool noted = std::any_of(
      request.targetNotices.begin(), request.targetNotices.end(), [](const TargetNotice& n) {
        return n.kind == TargetNotice::Kind::kNotANumber || n.kind == TargetNotice::Kind::kNoTarget;
      });
  if (noted) return;
  TargetNotice notice;
  notice.kind = TargetNotice::Kind::kNoTarget;
  request.targetNotices.push_back(std::move(notice));
}

std::string NoticesHtml(const CServerRequest& request, std::string_view command) {
  // Returning early keeps an empty div out of the page.
  if (request.targetNotices.empty()) return std::string();
  std::string html = "<div class=\"zelto-notice\">";
  for (std::size_t i = 0; i < request.targetNotices.size(); ++i) {
    if (i > 0) html += "<br>\n";
    html += NoticeLine(request, command, request.targetNotices[i]);
  }
  html += "</div>\n";
  return html;
}

}  // namespace zelto
