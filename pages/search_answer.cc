/*
 * Turns one search request into a SearchAnswer: targets, columns, notices and one page of ranked
 * rows, or a failure with an HTTP status. The request is prepared first, and its engine is then
 * wrapped as result rows for the longer overload, which does the building. That overload fills the
 * answer from the top down, so an early return on failure leaves the parts already filled in
 * place. Names and notices pass through RepairUtf8, while database text goes through a decoder for
 * the data source's code page. Project column 0 is the rank column, so result column n belongs to
 * project column n + 1 throughout.
 */
#include "pages/search_answer.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "cgi/server_config.h"
#include "cgi/server_request.h"
#include "engine/data_source_code_page.h"
#include "engine/request/search_preparation.h"
#include "engine/request/target_checks.h"
#include "engine/search_engine.h"
#include "engine/sql_types.h"
#include "model/column_names.h"
#include "model/sc_value.h"
#include "model/zelto_column.h"
#include "model/zelto_doc.h"
#include "pages/ranked_row.h"
#include "pages/results_table.h"
#include "pages/target_notices.h"
#include "platform/ascii_text.h"
#include "platform/diagnostics.h"
#include "text/encodings.h"
#include "text/number_text.h"
#include "text/utf8_text.h"

namespace zelto {
namespace {

// A failure answer; the site owner's error log gets its line (platform/diagnostics.h).
AnswerFailure Failure(int status, std::string_view code, std::string message) {
  // The log gets the message as it came; only the copy in the answer is repaired to valid UTF-8.
  diag::NoteFailurePage(message);
  return AnswerFailure{status, std::string(code), RepairUtf8(message)};
}

// The text of a message page's message: tags dropped (a tag between two words leaves a space),
// the entities the pages write decoded, blanks around it trimmed.
std::string PlainMessage(std::string_view html) {
  std::string text;
  bool gap = false;
  for (std::size_t i = 0; i < html.size(); ++i) {
    // A '<' with no '>' after it is kept as ordinary text, so the rest of the message is not lost.
    if (html[i] == '<') {
      const std::size_t end = html.find('>', i);
      if (end != std::string_view::npos) {
        gap = true;
        i = end;
        continue;
      }
    }
    // The space waits until another character follows, so tags at either end add none and a run of
    // tags adds one: "a<br><br>b" becomes "a b".
    if (gap && !text.empty() && text.back() != ' ') text += ' ';
    gap = false;
    text += html[i];
  }
  // Decoding comes after the tags are dropped, so a decoded "&lt;b&gt;" stays in the text as
  // "<b>". It is a single pass over the input and does not look again at what it wrote: "&amp;lt;"
  // gives "&lt;", not "<". Entities missing from this table stay as they are.
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&amp;", '&'}};
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& [entity, character] : kEntities) {
        if (std::string_view(text).substr(i, entity.size()) == entity) {
          decoded += character;
          i += entity.size() - 1;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) decoded += text[i];
  }
  return std::string(TrimSpacesAndTabs(decoded));
}

// Reads request.lastMessage, so it has to run after PrepareSearch has failed or left something
// unset. The switch picks the status and code; the wording comes from the message page.
AnswerFailure PreparationFailure(const CServerRequest& request, PreparedProject::Failure failure) {
  const std::string message = PlainMessage(request.lastMessage);
  switch (failure) {
    case PreparedProject::Failure::kNoProjectField:
      return Failure(400, failure_code::kNoProjectField, message);
    case PreparedProject::Failure::kNoProjectName:
      return Failure(400, failure_code::kNoProjectName, message);
    case PreparedProject::Failure::kNoProjectFile:
      return Failure(404, failure_code::kProjectNotFound, message);
    case PreparedProject::Failure::kUnreadableProject:
      return Failure(500, failure_code::kProjectUnreadable, message);
    case PreparedProject::Failure::kNoConnection:
      return Failure(503, failure_code::kDatabaseUnreachable, message);
    // kNone gets here when preparation reports no failure but the engine or project pointer is
    // null; it is answered like a missing engine.
    case PreparedProject::Failure::kNoEngine:
    case PreparedProject::Failure::kNone:
      break;
  }
  return Failure(500, failure_code::kNoEngine, message);
}

// A paging field: absent or empty gives `fallback`; otherwise a whole number of at most nine
// digits (blanks around it ignored), else nothing.
std::optional<int> CountField(CServerRequest& request, std::string_view name, int fallback) {
  std::optional<std::string> value = request.GetValue(name);
  if (!value) return fallback;
  const std::string_view digits = TrimSpacesAndTabs(*value);
  if (digits.empty()) return fallback;
  // Nine digits at most keep the sum below within an int: 999999999 is less than 2147483647.
  // Leading zeros count towards the nine.
  if (digits.size() > 9) return std::nullopt;
  int count = 0;
  for (char c : digits) {
    // A sign, a decimal point or an inner blank is refused too, so a returned count is never
    // negative unless the fallback is.
    if (c < '0' || c > '9') return std::nullopt;
    count = count * 10 + (c - '0');
  }
  return count;
}

std::string TwoDigits(unsigned value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u", value % 100);
  return text;
}

// ISO 8601: 2014-07-15, 13:05:00, 2014-07-15T13:05:00 (with the fraction of a second when there
// is one).
std::string IsoText(const Cell& cell) {
  const DbTimestamp& m = cell.moment;
  char date[32];
  std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(m.year),
                static_cast<unsigned>(m.month) % 100, static_cast<unsigned>(m.day) % 100);
  std::string time = TwoDigits(m.hour) + ":" + TwoDigits(m.minute) + ":" + TwoDigits(m.second);
  // The fraction counts billionths of a second, so it is padded to nine digits before its trailing
  // zeros go: 120000000 prints as ".120000000" and ends as ".12". A plain time cell is written
  // without its fraction.
  if (cell.kind == CellKind::kTimestamp && m.fraction != 0) {
    char fraction[16];
    std::snprintf(fraction, sizeof fraction, ".%09u",
                  static_cast<unsigned>(m.fraction % 1000000000));
    std::string digits(fraction);
    while (digits.back() == '0') digits.pop_back();
    time += digits;
  }
  switch (cell.kind) {
    case CellKind::kDate:
      return date;
    case CellKind::kTime:
      return time;
    default:
      return std::string(date) + "T" + time;
  }
}

// Whole numbers become integers and others stay floating point: 3.0 gives the integer 3, 3.5 the
// number 3.5. Infinity and NaN give the default AnswerValue, the same as a null cell does.
AnswerValue Number(double number) {
  AnswerValue value;
  if (!std::isfinite(number)) return value;
  constexpr double kExact = 9007199254740992.0;  // 2^53: every whole number below is exact
  // The size bound also keeps the cast defined, since converting a double outside the range of
  // int64 is undefined behaviour. 2^53 itself already stays a floating-point number.
  if (number == std::trunc(number) && std::fabs(number) < kExact) {
    value.kind = AnswerValue::Kind::kInteger;
    value.integer = static_cast<std::int64_t>(number);
  } else {
    value.kind = AnswerValue::Kind::kNumber;
    value.number = number;
  }
  return value;
}

// Stores the text unchanged, so callers pass it decoded or in plain ASCII.
AnswerValue Text(std::string text) {
  AnswerValue value;
  value.kind = AnswerValue::Kind::kText;
  value.text = std::move(text);
  return value;
}

bool IsBinaryType(std::int16_t sqlType) {
  return sqlType == sqltype::kBinary || sqlType == sqltype::kVarbinary ||
         sqlType == sqltype::kLongVarbinary;
}

// A piece of a picture address: as the pages encode link pieces, and control bytes and bytes from
// 0x80 up as %hh, so that the address is plain ASCII.
std::string AddressPiece(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string address;
  for (char c : EncodeLinkPiece(text)) {
    // The cast matters where char is signed: a byte from 0x80 up would be negative and would index
    // kHex out of bounds. The '%' signs written by EncodeLinkPiece lie inside the plain range and
    // are not encoded twice. A byte 0xE9 still present here becomes "%E9".
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte >= 0x7F) {
      address += '%';
      address += kHex[byte >> 4];
      address += kHex[byte & 0x0F];
    } else {
      address += c;
    }
  }
  return address;
}

// What a search answer is built from, for one request.
struct AnswerBuilder {
  AnswerBuilder(CServerRequest& requestIn, std::string_view codePage)
      : request(requestIn), decoder(codePage) {}

  // Held by reference, so the request must outlive the builder. The fields below are set after
  // construction and must be in place before ValueOf or DisplayText is called.
  CServerRequest& request;
  DatabaseTextDecoder decoder;
  // Applies to the display text alone; typed values are passed on without HTML escaping.
  bool escape = false;
  std::string scriptAddress;
  int keyColumn = -1;  // result column of the rows' keys; -1 none
  std::string keyName;

  // The stored value of a cell of project column `column`; `keyText` names the row for a
  // picture.
  AnswerValue ValueOf(const ColumnValue& stored, const CZeltoColumn& column,
                      const std::string& keyText) const {
    // When the stored value could not be read, the column's declared type decides, so a binary
    // column is still recognised. The binary test stands before the null test because the answer
    // carries an address, not the stored bytes.
    const std::int16_t sqlType =
        stored.ok ? stored.sqlType : static_cast<std::int16_t>(column.sqlType);
    if (IsBinaryType(sqlType)) {
      // Without a key column the address could not say which row it means, so the cell gets the
      // default value.
      if (keyColumn < 0) return AnswerValue{};
      return Text(scriptAddress + "?Binary&Project=" + AddressPiece(request.projectName) +
                  "&BinaryColumn=" + AddressPiece(column.name) +
                  "&KeyColumn=" + AddressPiece(keyName) + "&Key=" + AddressPiece(keyText));
    }
    if (!stored.ok || stored.cell.isNull) return AnswerValue{};
    const Cell& cell = stored.cell;
    switch (cell.kind) {
      case CellKind::kNumber:
        return Number(cell.number);
      case CellKind::kDate:
      case CellKind::kTime:
      case CellKind::kTimestamp:
        return Text(IsoText(cell));
      case CellKind::kText:
        // The digits are read straight into an integer, because a double would lose some of them:
        // 9007199254740993 would turn into 9007199254740992. The whole text must be used up;
        // otherwise the decimal reading below gets its turn, and text that fails there too is
        // answered as text.
        if (sqlType == sqltype::kBigint) {
          std::int64_t whole = 0;
          const char* end = cell.text.data() + cell.text.size();
          auto [at, error] = std::from_chars(cell.text.data(), end, whole);
          if (error == std::errc() && at == end) {
            AnswerValue value;
            value.kind = AnswerValue::Kind::kInteger;
            value.integer = whole;
            return value;
          }
        }
        // Numbers that reach a numeric column as text (a DECIMAL on SQLite, a computed column).
        if (column.dataTypeCode() == kTypeNumeric || sqlType == sqltype::kBigint) {
          if (std::optional<double> number = ReadPlainDecimal(cell.text)) return Number(*number);
        }
        return Text(decoder.ToUtf8(cell.text));
      case CellKind::kLongText:
      case CellKind::kOther:
        return Text(decoder.ToUtf8(cell.text));
    }
    return AnswerValue{};
  }

  // Decodes first, so that escaping works on UTF-8.
  std::string DisplayText(const std::string& text) const {
    const std::string utf8 = decoder.ToUtf8(text);
    return escape ? HtmlEscape(utf8) : utf8;
  }
};

// The column of the keys that row-detail links carry: the link column of the last column (the
// rank column first, then the shown data columns) with such a link, as the results table's keys
// cookie takes it (a data cell's link without a link column carries the cell's own value).
struct KeyColumn {
  int index = -1;  // result column; -1 when no column links to row details
  std::string name;
};

// A later match overwrites an earlier one, which is how the last column wins. A hidden data column
// is skipped, but the rank column is considered without that test.
KeyColumn DetailKeyColumn(const CR7zeltoDoc& project) {
  KeyColumn key;
  for (std::size_t i = 0; i < project.columnCount(); ++i) {
    const CZeltoColumn& column = project.column(i);
    if (i > 0 && !ShownInTable(column)) continue;
    if (column.linkKind != kLinkDetail || column.detailPageName.empty()) continue;
    if (column.linkColumnIndex >= 0 && !column.linkColumnName.empty()) {
      key = {column.linkColumnIndex, column.linkColumnName};
    } else if (i > 0) {
      // Project column 3 linking by its own value gives result column 2. The rank column has no
      // result column, so its link counts only when it names a link column.
      key = {static_cast<int>(i) - 1, column.name};
    }
  }
  return key;
}

// Lists the data columns that have target text, in project order; the loop starts at 1 to pass
// over the rank column.
std::vector<AnswerTarget> TargetsOf(const CR7zeltoDoc& project) {
  std::vector<AnswerTarget> targets;
  for (std::size_t i = 1; i < project.columnCount(); ++i) {
    const CZeltoColumn& column = project.column(i);
    if (column.targetText.empty()) continue;
    AnswerTarget target;
    target.column = RepairUtf8(column.name);
    target.label = RepairUtf8(NoticeLabel(column));
    target.field = RepairUtf8(ToUpperAscii(column.name));
    target.kind = RepairUtf8(column.targetKindName);
    target.target = RepairUtf8(column.targetText);
    target.weight = static_cast<unsigned>(column.importance);
    // The importance name stays unset when the weight equals none of the known ones; the numeric
    // weight is given either way.
    for (std::size_t k = 0; k < kImportanceWeights.size(); ++k) {
      if (kImportanceWeights[k] == column.importance) {
        target.importance = std::string(kImportanceNames.Name(k));
      }
    }
    if (column.operatorSet != 0) {
      target.comparison = std::string(kOperatorNames.Name(column.operatorCode));
    }
    target.bestOf = column.bestOf != 0;
    targets.push_back(std::move(target));
  }
  return targets;
}

// Copies what request.targetNotices holds at the time of the call, so the steps that note targets
// must come first. The sentence is built from the original notice and repaired afterwards.
std::vector<AnswerNotice> NoticesOf(const CServerRequest& request) {
  std::vector<AnswerNotice> notices;
  for (const TargetNotice& notice : request.targetNotices) {
    AnswerNotice answer;
    answer.notice = notice;
    answer.notice.columnLabel = RepairUtf8(notice.columnLabel);
    answer.notice.fieldName = RepairUtf8(notice.fieldName);
    answer.notice.value = RepairUtf8(notice.value);
    for (std::string& known : answer.notice.suggestions) known = RepairUtf8(known);
    answer.notice.reading = RepairUtf8(notice.reading);
    answer.kindWord = std::string(NoticeKindWord(notice.kind));
    answer.text = RepairUtf8(NoticeText(notice));
    notices.push_back(std::move(answer));
  }
  return notices;
}

}  // namespace

// Covers the statuses that failures here carry; 500 and every other number share the default.
std::string StatusLine(int status) {
  switch (status) {
    case 400:
      return "Status: 400 Bad Request";
    case 404:
      return "Status: 404 Not Found";
    case 503:
      return "Status: 503 Service Unavailable";
    default:
      return "Status: 500 Internal Server Error";
  }
}

// Needs no request object. The message is taken as plain text and does not go through
// PlainMessage.
AnswerFailure RequestFailureOf(bool tooLarge, std::string_view message) {
  return tooLarge ? Failure(400, failure_code::kRequestTooLarge, std::string(message))
                  : Failure(500, failure_code::kRequestFailed, std::string(message));
}

// request.project must not be null, as it is dereferenced at once; the shorter overload checks it
// before calling.
SearchAnswer BuildSearchAnswer(CServerRequest& request, ResultRows& rows,
                               std::string_view codePage) {
  SearchAnswer answer;
  const CR7zeltoDoc& project = *request.project;
  answer.project = RepairUtf8(request.projectName);
  answer.targets = TargetsOf(project);
  const std::optional<int> start = CountField(request, "START", 0);
  const std::optional<int> count = CountField(request, "ROWS", 0);
  // Both fields are read before either is judged, and a bad Start is the one reported when both
  // are bad. Targets are already in the answer by then, columns are not.
  if (!start || !count) {
    answer.failure = Failure(400, start ? failure_code::kBadRows : failure_code::kBadStart,
                             start ? "Rows takes a whole number." : "Start takes a whole number.");
    return answer;
  }
  answer.start = *start;

  AnswerBuilder builder(request, codePage);
  builder.escape = request.Settings().administrator.escapeDatabaseValues;
  builder.scriptAddress = ScriptAddress(request);
  const KeyColumn key = DetailKeyColumn(project);
  builder.keyColumn = key.index;
  builder.keyName = key.name;
  if (key.index >= 0) answer.keyColumn = RepairUtf8(key.name);

  const std::vector<int> shown = ShownResultColumns(project);
  for (int column : shown) {
    const CZeltoColumn& definition = project.column(static_cast<std::size_t>(column) + 1);
    answer.columns.push_back({RepairUtf8(definition.name), RepairUtf8(NoticeLabel(definition)),
                              RepairUtf8(definition.dataTypeName), !definition.targetText.empty(),
                              column});
  }

  // With no search asked for, the answer still describes the project: targets, columns and
  // notices, but no rows. NoteMissingTarget runs before the notices are copied so that what it
  // adds is included.
  if (!SearchAsked(request)) {
    NoteMissingTarget(request);
    answer.notices = NoticesOf(request);
    return answer;
  }
  answer.searched = true;
  const SearchResult result = rows.RunSearch();
  if (!result.ok) {
    answer.failure = Failure(500, failure_code::kSearchFailed, "Bad result set.");
    return answer;
  }
  // Has to come after the search, whose ranked count it takes, and before NoticesOf copies the
  // list.
  NoteAfterSearch(request, rows, result.rankedCount);
  answer.notices = NoticesOf(request);
  answer.ranked = result.rankedCount;

  // A Rows value of 0 means all the remaining rows. With 25 ranked rows, Start 20 and Rows 10, 10
  // exceeds the 5 left and the end is 25; with Start 0 the end is 10 and more is true. A Start of
  // 30 also gives an end of 25, so the loop does not run and more is false.
  const int end = *count == 0 || *count > result.rankedCount - answer.start ? result.rankedCount
                                                                            : answer.start + *count;
  answer.more = end < result.rankedCount;
  for (int n = answer.start; n < end; ++n) {
    const RankedRowView view = ReadRankedRow(rows, project, n, shown);
    // Rows read before the failing one stay in the answer beside the failure.
    if (!view.ok) {
      answer.failure = Failure(500, failure_code::kRowUnavailable, "Unable to fetch row: error 0");
      return answer;
    }
    AnswerRow row;
    // Numbers count from 1 over the whole ranking, not the page: with Start 20 the first row is
    // number 21.
    row.number = n + 1;
    // A negative rank means the row has none, so both rank fields keep their defaults.
    if (view.rank >= 0) {
      row.rank = view.rank;
      row.exactRank = view.exactRank;
    }
    row.grade = view.grade;
    std::string keyText;
    if (builder.keyColumn >= 0) {
      // Read before the cells, because each binary cell in the row puts this text in its address.
      keyText = RowCell(rows, n, builder.keyColumn).text;
      const std::size_t keyIndex = static_cast<std::size_t>(builder.keyColumn) + 1;
      // An extra link column has no project column of its own: its value is taken as text.
      static const CZeltoColumn kTextColumn;
      const CZeltoColumn& keyDefinition =
          keyIndex < project.columnCount() ? project.column(keyIndex) : kTextColumn;
      row.key = builder.ValueOf(rows.GetColumnValue(n, builder.keyColumn), keyDefinition, keyText);
    }
    // view.cells runs parallel to shown, so c picks both the cell and its column. The value comes
    // from the stored data and the text from the form prepared for display.
    for (std::size_t c = 0; c < shown.size(); ++c) {
      const RankedCell& cell = view.cells[c];
      const CZeltoColumn& definition = project.column(static_cast<std::size_t>(shown[c]) + 1);
      AnswerCell answerCell;
      answerCell.value = builder.ValueOf(cell.value, definition, keyText);
      answerCell.text = builder.DisplayText(cell.shown.text);
      answerCell.score = cell.score;
      answerCell.grade = cell.grade;
      row.cells.push_back(std::move(answerCell));
    }
    answer.rows.push_back(std::move(row));
  }
  return answer;
}

// Prepares the request and answers it from its engine. The pointers are checked even after a
// successful preparation, since both are dereferenced below; on failure the answer holds just the
// project name and the failure.
SearchAnswer BuildSearchAnswer(CServerRequest& request) {
  PreparedProject prepared;
  if (!PrepareSearch(request, &prepared) || request.engine == nullptr ||
      request.project == nullptr) {
    SearchAnswer answer;
    answer.project = RepairUtf8(request.projectName);
    answer.failure = PreparationFailure(request, prepared.failure);
    return answer;
  }
  EngineResultRows rows(*request.engine);
  return BuildSearchAnswer(request, rows,
                           DeclaredCodePage(request.project->grid.connection.dataSource));
}

}  // namespace zelto
