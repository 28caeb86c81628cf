// The search answer for programs: what the Json and Csv commands send, built once from a request
// with the Table command's search fields (targets, importances, kinds, exponents, operators,
// best-of, the restriction template's values) plus Start and Rows, which page through the ranked
// rows. It holds the project, the targets as the search read them, the notices, the paging, the
// shown columns and, per row, its rank, grade and key and per shown column the stored value, the
// text the results table writes and the score. The rows are read through pages/ranked_row.h, so
// they are the results table's rows in the same order with the same ranks, grades and scores.
//
// Every text is UTF-8: texts from the database are converted from the data source's declared code
// page (engine/data_source_code_page.h) or repaired, other texts repaired (text/utf8_text.h).
//
// A request that cannot be answered gives a failure instead: a stable code, an HTTP status and the
// message that the results table's page would show, as plain text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cgi/target_notice.h"

namespace zelto {

class CServerRequest;
class ResultRows;
struct PreparedProject;

// A stored value as the machine answers carry it.
struct AnswerValue {
  enum class Kind { kNull, kInteger, kNumber, kText };
  Kind kind = Kind::kNull;
  std::int64_t integer = 0;  // kInteger
  double number = 0.0;       // kNumber (always finite)
  std::string text;          // kText: texts, dates and times in ISO 8601, picture addresses
};

struct AnswerFailure {
  int status = 500;  // 400 bad request, 404 no such project, 503 database unreachable, 500 other
  std::string code;  // stable word, e.g. "projectNotFound"
  std::string message;
};

// Codes of the failures, with their statuses.
namespace failure_code {
inline constexpr std::string_view kNoProjectField = "noProjectField";            // 400
inline constexpr std::string_view kNoProjectName = "noProjectName";              // 400
inline constexpr std::string_view kBadStart = "badStart";                        // 400
inline constexpr std::string_view kBadRows = "badRows";                          // 400
inline constexpr std::string_view kRequestTooLarge = "requestTooLarge";          // 400
inline constexpr std::string_view kProjectNotFound = "projectNotFound";          // 404
inline constexpr std::string_view kProjectUnreadable = "projectUnreadable";      // 500
inline constexpr std::string_view kNoEngine = "noEngine";                        // 500
inline constexpr std::string_view kSearchFailed = "searchFailed";                // 500
inline constexpr std::string_view kRowUnavailable = "rowUnavailable";            // 500
inline constexpr std::string_view kRequestFailed = "requestFailed";              // 500
inline constexpr std::string_view kDatabaseUnreachable = "databaseUnreachable";  // 503
}  // namespace failure_code

struct AnswerTarget {
  std::string column;  // the column's name
  std::string label;   // its heading, else its name
  std::string field;   // the request field of the target
  std::string kind;    // the target kind's name
  std::string target;  // the target as the search read it
  unsigned weight = 8;
  std::string importance;  // the weight's word, "" for a weight that has none
  std::string comparison;  // the operator word, "" for none
  bool bestOf = false;
};

struct AnswerNotice {
  TargetNotice notice;
  std::string kindWord;  // stable word of the notice's kind
  std::string text;      // the notice's line as plain text
};

struct AnswerColumn {
  std::string name;
  std::string label;
  std::string type;     // the project's data type name
  bool scored = false;  // has a target: its cells carry scores
  int resultColumn = 0;
};

struct AnswerCell {
  AnswerValue value;
  std::string text;             // as the results table writes it
  std::optional<double> score;  // the exact score, when the results table shows one
  std::optional<int> grade;
};

struct AnswerRow {
  int number = 0;           // 1-based position in the ranking
  std::optional<int> rank;  // integer rank; none for an unranked row
  std::optional<double> exactRank;
  std::optional<int> grade;
  AnswerValue key;
  std::vector<AnswerCell> cells;  // one per AnswerColumn
};

struct SearchAnswer {
  std::optional<AnswerFailure> failure;
  std::string project;
  bool searched = false;  // false: the results table would show the search form alone
  std::vector<AnswerTarget> targets;
  std::vector<AnswerNotice> notices;
  int start = 0;
  int ranked = 0;
  bool more = false;
  std::string keyColumn;  // "" when no column links to row details
  std::vector<AnswerColumn> columns;
  std::vector<AnswerRow> rows;
};

// The answer to the request: prepares and runs the search (the request's engine), reads "START"
// (first row, 0 = best; default 0) and "ROWS" (how many, 0 or none for all). Never throws but for
// memory exhaustion.
SearchAnswer BuildSearchAnswer(CServerRequest& request);

// The same over given rows, after a successful search preparation (tests).
SearchAnswer BuildSearchAnswer(CServerRequest& request, ResultRows& rows,
                               std::string_view codePage);

// The failure of a request that could not be read or completed.
AnswerFailure RequestFailureOf(bool tooLarge, std::string_view message);

// The CGI Status line of a status: "Status: 404 Not Found".
std::string StatusLine(int status);

}  // namespace zelto
