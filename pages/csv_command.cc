/*
 * Writes a search answer as a CSV download. CsvCommand has BuildSearchAnswer run the search, then
 * sends either the table made by SearchAnswerCsv or, on failure, a JSON object. Values become text
 * first, and quoting happens in one place, when EndLine joins the fields of a line.
 */
#include "pages/csv_command.h"

#include <charconv>

#include "cgi/response.h"
#include "pages/json_command.h"
#include "pages/search_answer.h"

namespace zelto {
namespace {

constexpr std::string_view kJsonType = "Content-type: application/json; charset=utf-8";

// One field: quoted when it holds a comma, a double quote, CR or LF, its quotes doubled.
void AppendField(std::string& line, std::string_view field) {
  // The field a"b becomes "a""b"; a field without special characters is copied as it is.
  if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
    line += field;
    return;
  }
  line += '"';
  for (char c : field) {
    if (c == '"') line += '"';
    line += c;
  }
  line += '"';
}

// The shortest text that reads back as the same double.
std::string NumberText(double number) {
  // to_chars writes no terminating zero, so the string is built from the range up to `end`. 0.1
  // comes out as 0.1.
  char text[64];
  auto [end, error] = std::to_chars(text, text + sizeof text, number);
  return error == std::errc() ? std::string(text, end) : std::string();
}

// NULL gives an empty field, which a reader of the file cannot tell from an empty text.
std::string ValueText(const AnswerValue& value) {
  switch (value.kind) {
    case AnswerValue::Kind::kInteger:
      return std::to_string(value.integer);
    case AnswerValue::Kind::kNumber:
      return NumberText(value.number);
    case AnswerValue::Kind::kText:
      return value.text;
    case AnswerValue::Kind::kNull:
      break;
  }
  return std::string();
}

void EndLine(std::string& out, const std::vector<std::string>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    AppendField(out, fields[i]);
  }
  out += "\r\n";
}

// A failure answers as the Json command's does: the same object, code and status.
void SendFailure(const AnswerFailure& failure, CResponse& response) {
  SearchAnswer answer;
  answer.failure = failure;
  response.SetHeader(StatusLine(failure.status) + "\n" + std::string(kJsonType));
  response.AppendText(SearchAnswerJson(answer) + "\n");
}

}  // namespace

// "Pics/my pics" gives "my_pics.csv", and "Pics/" gives "search.csv". Replacing other bytes with
// '_' keeps quotes and line breaks out of the quoted file name in the header; a UTF-8 letter of
// two bytes becomes two underscores.
std::string CsvFileName(std::string_view project) {
  const std::size_t slash = project.find_last_of("/\\");
  std::string_view last = slash == std::string_view::npos ? project : project.substr(slash + 1);
  std::string name;
  for (char c : last) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '_' || c == '-';
    name += plain ? c : '_';
  }
  return (name.empty() ? std::string("search") : name) + ".csv";
}

// A scored column takes two fields, so Id and a scored Name give the heading Rank,Id,Name,Name
// score.
std::string SearchAnswerCsv(const SearchAnswer& answer) {
  std::string out;
  std::vector<std::string> fields{"Rank"};
  for (const AnswerColumn& column : answer.columns) {
    fields.push_back(column.name);
    if (column.scored) fields.push_back(column.name + " score");
  }
  EndLine(out, fields);
  for (const AnswerRow& row : answer.rows) {
    fields.clear();
    fields.push_back(row.rank ? std::to_string(*row.rank) : std::string());
    // Stops at the shorter of the two lists, so a row with fewer cells gives a shorter line.
    for (std::size_t c = 0; c < answer.columns.size() && c < row.cells.size(); ++c) {
      const AnswerCell& cell = row.cells[c];
      fields.push_back(ValueText(cell.value));
      // A missing score still adds an empty field; otherwise the later values of the row would
      // slip under the wrong headings.
      if (answer.columns[c].scored) {
        fields.push_back(cell.score ? NumberText(*cell.score) : std::string());
      }
    }
    EndLine(out, fields);
  }
  return out;
}

void CsvCommand(CServerRequest& request, CResponse& response) {
  const SearchAnswer answer = BuildSearchAnswer(request);
  // Checked before any header is set, because a failure carries its own status and content type.
  if (answer.failure) {
    SendFailure(*answer.failure, response);
    return;
  }
  response.SetHeader(
      "Content-type: text/csv; charset=utf-8\nContent-Disposition: attachment; "
      "filename=\"" +
      CsvFileName(answer.project) + "\"");
  response.AppendText(SearchAnswerCsv(answer));
}

void CsvFailure(RequestFailure failure, std::string_view message, CResponse& response) {
  try {
    SendFailure(RequestFailureOf(failure == RequestFailure::kTooLarge, message), response);
  } catch (...) {
    // Called where nothing may throw: without memory for the answer, a fixed one.
    response = CResponse();
    // Starts from the fresh response, so nothing SendFailure had already set before it threw is
    // mixed into this answer.
    response.SetHeader(
        "Status: 500 Internal Server Error\nContent-type: text/plain; charset=utf-8");
    response.AppendText("The request could not be completed.\n");
  }
}

}  // namespace zelto
