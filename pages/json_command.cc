/*
 * Turns a SearchAnswer into JSON text and sends it with its header. JsonCommand has the answer
 * built and hands it to SearchAnswerJson, which picks the failure object or the full answer,
 * serialises it and escapes four characters. JsonFailure takes the same path with an answer that
 * holds nothing but a failure. The failure stored in the answer decides both the status line and
 * the body, so the two agree.
 */
#include "pages/json_command.h"

#include <nlohmann/json.hpp>

#include "cgi/administrator_settings.h"
#include "cgi/response.h"
#include "cgi/server_config.h"
#include "pages/search_answer.h"

namespace zelto {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::string_view kJsonType = "Content-type: application/json; charset=utf-8";

// Empty text becomes null, so a reader has one test for a missing value.
Json Optional(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }

// Here only an unset optional gives null: a score of 0 stays 0, and an empty string held in the
// optional stays "".
template <typename T>
Json Optional(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// Numbers stay JSON numbers instead of being turned into text. Leaving out a default lets a
// compiler that checks switches report a kind added later.
Json ValueJson(const AnswerValue& value) {
  switch (value.kind) {
    case AnswerValue::Kind::kInteger:
      return value.integer;
    // The library writes a NaN or an infinity as null, since JSON has no form for them.
    case AnswerValue::Kind::kNumber:
      return value.number;
    case AnswerValue::Kind::kText:
      return value.text;
    case AnswerValue::Kind::kNull:
      break;
  }
  return nullptr;
}

Json FailureJson(const AnswerFailure& failure) {
  return Json{{"error", failure.code}, {"status", failure.status}, {"message", failure.message}};
}

// For an answer without a failure; SearchAnswerJson makes that choice. The ordered_json type keeps
// members in the order they are added, so the order of the statements is the order in the output.
Json AnswerJson(const SearchAnswer& answer) {
  Json json = Json::object();
  json["project"] = answer.project;
  json["searched"] = answer.searched;
  // Starting from an explicit array makes an empty list come out as []; a default Json value would
  // come out as null. The other lists below do the same.
  Json targets = Json::array();
  for (const AnswerTarget& target : answer.targets) {
    // The library reads a braced list of pairs that all begin with a string as an object, so each
    // push_back adds one object.
    targets.push_back({{"column", target.column},
                       {"label", target.label},
                       {"field", target.field},
                       {"kind", target.kind},
                       {"target", target.target},
                       {"importance", Optional(target.importance)},
                       {"weight", target.weight},
                       {"operator", Optional(target.comparison)},
                       {"bestOf", target.bestOf}});
  }
  json["targets"] = std::move(targets);
  Json notices = Json::array();
  for (const AnswerNotice& notice : answer.notices) {
    // The word for the kind and the finished text come from the answer's own notice, the other
    // members from the notice nested in it.
    notices.push_back({{"kind", notice.kindWord},
                       {"column", Optional(notice.notice.columnLabel)},
                       {"field", Optional(notice.notice.fieldName)},
                       {"value", Optional(notice.notice.value)},
                       {"reading", Optional(notice.notice.reading)},
                       {"suggestions", notice.notice.suggestions},
                       {"text", notice.text}});
  }
  json["notices"] = std::move(notices);
  // The "rows" in here is a number, the count of rows in this answer; the top-level member of the
  // same name holds the rows themselves.
  json["paging"] = {{"start", answer.start},
                    {"rows", answer.rows.size()},
                    {"more", answer.more},
                    {"ranked", answer.ranked}};
  json["keyColumn"] = Optional(answer.keyColumn);
  Json columns = Json::array();
  for (const AnswerColumn& column : answer.columns) {
    columns.push_back({{"name", column.name},
                       {"label", column.label},
                       {"type", column.type},
                       {"scored", column.scored}});
  }
  json["columns"] = std::move(columns);
  Json rows = Json::array();
  for (const AnswerRow& row : answer.rows) {
    Json cells = Json::array();
    for (const AnswerCell& cell : row.cells) {
      cells.push_back({{"value", ValueJson(cell.value)},
                       {"text", cell.text},
                       {"score", Optional(cell.score)},
                       {"grade", Optional(cell.grade)}});
    }
    // The "score" of a row is its exactRank, given beside "rank". The cells may be moved because
    // the next row starts a new array.
    rows.push_back({{"number", row.number},
                    {"rank", Optional(row.rank)},
                    {"score", Optional(row.exactRank)},
                    {"grade", Optional(row.grade)},
                    {"key", ValueJson(row.key)},
                    {"cells", std::move(cells)}});
  }
  json["rows"] = std::move(rows);
  return json;
}

// The header of a Json answer: the status line of a failure, the content type, the cross-origin
// line when the administrator names an origin.
std::string JsonHeader(const std::optional<AnswerFailure>& failure,
                       const AdministratorSettings& settings) {
  // Lines are joined by a line feed and the last one has none, so whatever is added at the end has
  // to bring its own in front, as the cross-origin line does.
  std::string header = failure ? StatusLine(failure->status) + "\n" : std::string();
  header += kJsonType;
  if (!settings.jsonAllowOrigin.empty()) {
    header += "\nAccess-Control-Allow-Origin: " + settings.jsonAllowOrigin;
  }
  return header;
}

}  // namespace

std::string SearchAnswerJson(const SearchAnswer& answer) {
  const Json json = answer.failure ? FailureJson(*answer.failure) : AnswerJson(answer);
  // Every text is UTF-8 already; the replacement is the last guard, never an exception.
  const std::string text = json.dump(-1, ' ', false, Json::error_handler_t::replace);
  // '<', '>', '&' and '\'' stand only inside strings in JSON: written as \u escapes there, markup
  // from the request or the data reads the same to every JSON reader and never as HTML to a
  // browser that guesses the type of an answer.
  std::string out;
  // Room for text without escapes; the string grows when there are some, as each replaced
  // character goes from 1 byte to 6. For example, "<b>" becomes 13 bytes.
  out.reserve(text.size());
  // Going byte by byte is sound in UTF-8, because the four characters are ASCII and their bytes do
  // not occur inside a longer sequence.
  for (char c : text) {
    switch (c) {
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      case '&':
        out += "\\u0026";
        break;
      case '\'':
        out += "\\u0027";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void JsonCommand(CServerRequest& request, CResponse& response) {
  const SearchAnswer answer = BuildSearchAnswer(request);
  response.SetHeader(JsonHeader(answer.failure, request.Settings().administrator));
  response.AppendText(SearchAnswerJson(answer) + "\n");
}

void JsonFailure(RequestFailure failure, std::string_view message, CResponse& response) {
  try {
    SearchAnswer answer;
    // Only kTooLarge is told apart here; any other failure takes the general form.
    answer.failure = RequestFailureOf(failure == RequestFailure::kTooLarge, message);
    // There is no request to ask for its settings, so the administrator's are read directly. This
    // may throw, which is one reason it stands inside the try block.
    response.SetHeader(JsonHeader(answer.failure, ReadAdministratorSettings()));
    response.AppendText(SearchAnswerJson(answer) + "\n");
  } catch (...) {
    // Called where nothing may throw: without memory for the answer, a fixed one.
    response = CResponse();
    // The reset above drops any header or body set before the exception. This answer reads no
    // settings, so it carries no cross-origin line.
    response.SetHeader(
        "Status: 500 Internal Server Error\nContent-type: application/json; "
        "charset=utf-8");
    response.AppendText(
        R"({"error":"requestFailed","status":500,"message":"The request could not be completed."})"
        "\n");
  }
}

}  // namespace zelto
