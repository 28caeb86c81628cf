// The search answer for programs over rows given by the test: what the Json and Csv answers carry
// (paging, keys, stored values, texts, scores, grades, notices, failures) and their text forms.
#include "pages/search_answer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/sql_types.h"
#include "pages/csv_command.h"
#include "pages/json_command.h"
#include "pages/table_page_fixture.h"

namespace zelto {
namespace {

using nlohmann::json;
using testing::AddParameter;
using testing::FakeRows;
using testing::PageColumn;
using testing::PageProject;
using testing::PageRequest;

// The cell helpers give each case just the members that its kind uses and leave the rest as Cell
// defaults them. Only NullCell touches isNull, so a cell made here or by NumberCell or MomentCell
// counts as a value that is there.
Cell TextCell(std::string_view text) {
  Cell cell;
  cell.kind = CellKind::kText;
  cell.text = text;
  return cell;
}

Cell NumberCell(double number) {
  Cell cell;
  cell.kind = CellKind::kNumber;
  cell.number = number;
  return cell;
}

// The moment is written as year, month, day, hour, minute, second and a fraction in billionths of
// a second. Under kTime {0, 0, 0, 9, 5, 3, 0} comes out as 09:05:03, and under kTimestamp a last
// member of 250000000 comes out as .25.
Cell MomentCell(CellKind kind, DbTimestamp moment) {
  Cell cell;
  cell.kind = kind;
  cell.moment = moment;
  return cell;
}

// A NULL keeps the kind of its column, as the PRICE and LISTED cells of the second row do. The
// answer must go by isNull and not by the number or moment, which are left unset.
Cell NullCell(CellKind kind) {
  Cell cell;
  cell.kind = kind;
  cell.isNull = true;
  return cell;
}

// The leading true marks the value as present; a bare ColumnValue{} stands for a row without a
// stored value. The score default of 0.0 does no harm for columns without a target: the ID cells
// carry it, yet their answer has a null score.
ColumnValue Stored(std::int16_t sqlType, Cell cell, double score = 0.0) {
  return ColumnValue{true, score, sqlType, cell};
}

// A project of ID (the key of the row-detail links), MAKE (target Honda), PRICE (target 9000),
// LISTED and PHOTO, with two rows of cars.
class SearchAnswerTest : public ::testing::Test {
 protected:
  // Builds a fresh request and fresh rows. Besides the run that the test framework makes before
  // each test, the table-driven tests call it again per case, so everything a case can change must
  // be set here anew.
  void SetUp() override {
    auto id = PageColumn("ID", "NUMERIC");
    auto make = PageColumn("MAKE");
    auto price = PageColumn("PRICE", "NUMERIC");
    auto listed = PageColumn("LISTED", "DATE");
    auto photo = PageColumn("PHOTO", "BINARY");
    photo->sqlType = sqltype::kLongVarbinary;
    make->setTargetText("Honda");
    price->setTargetText("9000");
    price->heading = "Price ($)";
    auto project = PageProject({id, make, price, listed, photo});
    // The link makes ID the key: linkColumnIndex 0 matches ID's place at the front of each row's
    // cells and values, and it must go on matching if columns are added. The link is set before
    // the project is moved into the request.
    CZeltoColumn& rank = project->column(0);
    rank.linkKind = kLinkDetail;
    rank.linkColumnName = "ID";
    rank.linkColumnIndex = 0;
    rank.detailPageName = "detail.htz";
    request_ = PageRequest(std::move(project));
    request_->projectName = "Cars/Cars";
    ServerSettings settings;
    request_->SetSettings(settings);

    // Each row starts with its integer rank and then has, per column, the whole score that the
    // table shows and the text it writes. A score of -1 means that none is shown, while 0 is a
    // real score, as for the Opel.
    rows_.rows = {{87, {{-1, "17"}, {100, "Honda"}, {75, "$9,500"}, {-1, "07/15/14"}, {-1, ""}}},
                  {40, {{-1, "a b&c"}, {0, "Opel, \"Kadett\""}, {-1, ""}, {-1, ""}, {-1, ""}}}};
    // The exact ranks differ from the whole ones in the rows, 87.5 against 87, so that a test can
    // tell which of the two the answer used: "rank" takes the whole number and "score" the exact
    // one.
    rows_.exactRanks = {87.5, 40.25};
    rows_.values.resize(2);
    rows_.values[0] = {
        Stored(sqltype::kInteger, NumberCell(17)),
        Stored(sqltype::kVarchar, TextCell("Honda"), 100.0),
        Stored(sqltype::kDouble, NumberCell(9500), 75.0),
        Stored(sqltype::kDate, MomentCell(CellKind::kDate, {2014, 7, 15, 0, 0, 0, 0})),
        Stored(sqltype::kLongVarbinary, Cell{})};
    // The second row holds the awkward cases: a key that is no number and needs encoding in an
    // address, a text with a comma and quotes, a NULL price with the null score -1, and a NULL
    // date.
    rows_.values[1] = {Stored(sqltype::kVarchar, TextCell("a b&c")),
                       Stored(sqltype::kVarchar, TextCell("Opel, \"Kadett\"")),
                       Stored(sqltype::kDouble, NullCell(CellKind::kNumber), -1.0),
                       Stored(sqltype::kDate, NullCell(CellKind::kDate)),
                       Stored(sqltype::kLongVarbinary, Cell{})};
  }

  // Uses the overload over given rows, so no engine or database takes part. It reads request_ and
  // rows_ as they stand at the call, so a test must make its changes first.
  SearchAnswer Build(std::string_view codePage = "") {
    return BuildSearchAnswer(*request_, rows_, codePage);
  }
  // Parsing throws on malformed text, so each test that goes through here also checks that the
  // answer is valid JSON. Parsing also hides member order and escapes; tests that care about those
  // compare the raw text instead.
  json Json(const SearchAnswer& answer) { return json::parse(SearchAnswerJson(answer)); }

  std::unique_ptr<CServerRequest> request_;
  FakeRows rows_;
};

// Checks both rows member by member. The fixture sets no grades, so those expected here are worked
// out from whole numbers: rank 87 and score 100 give grade 1, score 75 gives 2 and rank 40 gives
// 3. Comparing whole cells also catches a member too many.
TEST_F(SearchAnswerTest, RowsCarryRanksKeysValuesTextsAndScores) {
  const json answer = Json(Build());
  EXPECT_EQ(answer["project"], "Cars/Cars");
  EXPECT_EQ(answer["searched"], true);
  EXPECT_EQ(answer["keyColumn"], "ID");
  EXPECT_EQ(answer["paging"], json::parse(R"({"start":0,"rows":2,"more":false,"ranked":2})"));
  EXPECT_EQ(
      answer["columns"][2],
      json::parse(R"j({"name":"PRICE","label":"Price ($)","type":"NUMERIC","scored":true})j"));
  EXPECT_EQ(answer["targets"][1]["target"], "9000");
  const json& first = answer["rows"][0];
  EXPECT_EQ(first["number"], 1);
  EXPECT_EQ(first["rank"], 87);
  EXPECT_EQ(first["score"], 87.5);
  EXPECT_EQ(first["grade"], 1);
  EXPECT_EQ(first["key"], 17);
  EXPECT_EQ(first["cells"][0],
            json::parse(R"({"value":17,"text":"17","score":null,"grade":null})"));
  EXPECT_EQ(first["cells"][1],
            json::parse(R"({"value":"Honda","text":"Honda","score":100,"grade":1})"));
  EXPECT_EQ(first["cells"][2],
            json::parse(R"({"value":9500,"text":"$9,500","score":75,"grade":2})"));
  EXPECT_EQ(first["cells"][3]["value"], "2014-07-15");
  EXPECT_EQ(first["cells"][3]["text"], "07/15/14");
  // PHOTO's stored cell is empty; its value is an address made from the project, the column and
  // the row's key. The slash in the project name stays, while in the second row's key the space
  // becomes + and the ampersand %26.
  EXPECT_EQ(first["cells"][4]["value"],
            "ZeltoSrv.exe?Binary&Project=Cars/Cars&BinaryColumn=PHOTO&KeyColumn=ID&Key=17");
  const json& second = answer["rows"][1];
  EXPECT_EQ(second["key"], "a b&c");
  EXPECT_EQ(second["grade"], 3);
  EXPECT_EQ(second["cells"][1]["score"], 0) << "a score of 0 is a score";
  EXPECT_EQ(second["cells"][2],
            json::parse(R"({"value":null,"text":"","score":null,"grade":null})"))
      << "NULL, and the null score -1 shows no score";
  EXPECT_EQ(second["cells"][4]["value"],
            "ZeltoSrv.exe?Binary&Project=Cars/Cars&BinaryColumn=PHOTO&KeyColumn=ID&Key=a+b%26c");
}

// START counts from 0 but row numbers from 1, so START 1 with ROWS 1 gives row 2, and "more" is
// false because nothing follows it. A START at or past the end, 2 or 9 here, gives an empty page
// and no failure. Blanks around a number are accepted.
TEST_F(SearchAnswerTest, StartAndRowsPageThroughTheRanking) {
  struct Case {
    const char* start;
    const char* rows;
    std::vector<int> numbers;
    bool more;
  } cases[] = {
      {nullptr, nullptr, {1, 2}, false},  // control: every row
      {"0", "1", {1}, true},
      {"1", "1", {2}, false},
      {"1", "0", {2}, false},  // 0 rows: all from the start
      {" 1 ", "5", {2}, false},
      {"2", nullptr, {}, false},
      {"9", "3", {}, false},
      {"", "", {1, 2}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start ? c.start : "-") + "/" + (c.rows ? c.rows : "-"));
    // Without a new request, the START and ROWS of the case before would still be among the
    // parameters.
    SetUp();
    if (c.start != nullptr) AddParameter(*request_, "START", c.start);
    if (c.rows != nullptr) AddParameter(*request_, "ROWS", c.rows);
    const SearchAnswer answer = Build();
    ASSERT_FALSE(answer.failure);
    std::vector<int> numbers;
    for (const AnswerRow& row : answer.rows) numbers.push_back(row.number);
    EXPECT_EQ(numbers, c.numbers);
    EXPECT_EQ(answer.more, c.more);
    // The ranked count is that of the whole ranking and does not depend on the page, even when the
    // page is empty.
    EXPECT_EQ(answer.ranked, 2);
  }
}

// The field X is a filler for cases whose failure comes from the rows and not from paging. The
// value 1234567890 would fit a 32-bit integer, so the Rows case pins a limit on the number of
// digits, not on the range.
TEST_F(SearchAnswerTest, FailuresHaveCodesStatusesAndThePagesWords) {
  struct Case {
    const char* label;
    const char* field;
    const char* value;
    int failingRow;
    bool searchOk;
    const char* json;
  } cases[] = {
      {"Start not a number", "START", "x", -1, true,
       R"({"error":"badStart","status":400,"message":"Start takes a whole number."})"},
      {"Start negative", "START", "-1", -1, true,
       R"({"error":"badStart","status":400,"message":"Start takes a whole number."})"},
      {"Rows too long", "ROWS", "1234567890", -1, true,
       R"({"error":"badRows","status":400,"message":"Rows takes a whole number."})"},
      {"search failed", "X", "", -1, false,
       R"({"error":"searchFailed","status":500,"message":"Bad result set."})"},
      {"row not fetched", "X", "", 1, true,
       R"({"error":"rowUnavailable","status":500,"message":"Unable to fetch row: error 0"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    SetUp();
    AddParameter(*request_, c.field, c.value);
    rows_.failingRow = c.failingRow;
    rows_.searchOk = c.searchOk;
    const SearchAnswer answer = Build();
    ASSERT_TRUE(answer.failure);
    // Compares the raw text, which fixes the order of the members and shows that a failure is sent
    // with nothing but its error, status and message.
    EXPECT_EQ(SearchAnswerJson(answer), c.json);
  }
  EXPECT_EQ(StatusLine(400), "Status: 400 Bad Request");
  EXPECT_EQ(StatusLine(404), "Status: 404 Not Found");
  EXPECT_EQ(StatusLine(500), "Status: 500 Internal Server Error");
  EXPECT_EQ(StatusLine(503), "Status: 503 Service Unavailable");
}

// The search form sends ZltHdr2 with each submission. Here it comes without a MAKE or PRICE field,
// and the search then counts as having no target, although SetUp gave both columns one. With
// searchWithoutTargets at 0 that stops the search.
TEST_F(SearchAnswerTest, WithoutASearchOnlyTheNoticesAnswer) {
  request_->project->searchWithoutTargets = 0;
  AddParameter(*request_, "ZLTHDR2", "ZltHdr2");
  const json answer = Json(Build());
  EXPECT_EQ(answer["searched"], false);
  EXPECT_EQ(answer["rows"], json::array());
  // Shows that the search was not run at all, which an empty "rows" alone could not tell from a
  // search that found nothing.
  EXPECT_EQ(rows_.searches, 0);
  ASSERT_EQ(answer["notices"].size(), 1u);
  EXPECT_EQ(answer["notices"][0]["kind"], "no-target");
  EXPECT_EQ(answer["notices"][0]["column"], nullptr);
  EXPECT_EQ(answer["notices"][0]["text"], "Enter at least one target to rank the rows.");
}

TEST_F(SearchAnswerTest, NoticesAreData) {
  TargetNotice notice;
  notice.kind = TargetNotice::Kind::kNoSuchValue;
  notice.columnLabel = "Make";
  notice.fieldName = "MAKE";
  notice.value = "Toyta <b>";
  notice.suggestions = {"Toyota", "Tata"};
  // Notices already on the request when the answer is built must come through, with the unset
  // reading as null and the suggestions both as a list and joined by "or" in the text.
  request_->targetNotices.push_back(notice);
  const SearchAnswer answer = Build();
  const json notices = Json(answer)["notices"];
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], json::parse(R"({"kind":"no-such-value","column":"Make","field":"MAKE",
      "value":"Toyta <b>","reading":null,"suggestions":["Toyota","Tata"],
      "text":"Make: no row has \"Toyta <b>\". Did you mean Toyota or Tata?"})"));
  // Markup stays data: inside strings '<', '>', '&' and '\'' are \u escapes.
  const std::string text = SearchAnswerJson(answer);
  // The parsed answer cannot show this, since parsing turns the escapes back into the characters;
  // hence the look at the raw text.
  EXPECT_NE(text.find(R"("value":"Toyta \u003cb\u003e")"), std::string::npos) << text;
  EXPECT_EQ(text.find('<'), std::string::npos);
}

// Whether a text becomes a number depends on the column's declared type, not on the stored SQL
// type: the same VARCHAR "12.50" is 12.5 in the NUMERIC column V and stays "12.50" in T. The
// bigint case is -(2^53 + 1), which a double cannot hold, so its digits must not pass through one.
TEST_F(SearchAnswerTest, StoredValuesAsNumbersIsoTextsAndNull) {
  auto column = PageColumn("V", "NUMERIC");
  auto text = PageColumn("T");
  // This project has no detail link, so the key column and the row's key are expected to be null.
  request_ = PageRequest(PageProject({column, text}));
  struct Case {
    const char* label;
    ColumnValue value;
    const char* json;
  } cases[] = {
      {"integer", Stored(sqltype::kInteger, NumberCell(-42)), "-42"},
      {"whole double", Stored(sqltype::kDouble, NumberCell(9000)), "9000"},
      {"fraction", Stored(sqltype::kDouble, NumberCell(0.1)), "0.1"},
      {"beyond 2^53", Stored(sqltype::kDouble, NumberCell(1e300)), "1e+300"},
      {"not a number", Stored(sqltype::kDouble, NumberCell(std::nan(""))), "null"},
      {"bigint text", Stored(sqltype::kBigint, TextCell("-9007199254740993")), "-9007199254740993"},
      {"decimal as text", Stored(sqltype::kVarchar, TextCell("12.50")), "12.5"},
      {"text that is no number", Stored(sqltype::kVarchar, TextCell("12 cars")), "\"12 cars\""},
      {"date", Stored(sqltype::kDate, MomentCell(CellKind::kDate, {2014, 7, 5, 0, 0, 0, 0})),
       "\"2014-07-05\""},
      {"time", Stored(sqltype::kTime, MomentCell(CellKind::kTime, {0, 0, 0, 9, 5, 3, 0})),
       "\"09:05:03\""},
      {"timestamp",
       Stored(sqltype::kTimestamp, MomentCell(CellKind::kTimestamp, {1999, 12, 31, 23, 59, 58, 0})),
       "\"1999-12-31T23:59:58\""},
      {"timestamp with a fraction",
       Stored(sqltype::kTimestamp,
              MomentCell(CellKind::kTimestamp, {2001, 2, 3, 4, 5, 6, 250000000})),
       "\"2001-02-03T04:05:06.25\""},
      {"NULL", Stored(sqltype::kInteger, NullCell(CellKind::kNumber)), "null"},
      {"no stored value", ColumnValue{}, "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    rows_.rows = {{50, {{-1, "shown"}, {-1, "t"}}}};
    rows_.values = {{c.value, Stored(sqltype::kVarchar, TextCell("12.50"))}};
    const json answer = Json(Build());
    // The dump tells an integer from a floating-point number: 9000 passes, where 9000.0 would not.
    EXPECT_EQ(answer["rows"][0]["cells"][0]["value"].dump(), c.json);
    EXPECT_EQ(answer["rows"][0]["cells"][1]["value"], "12.50") << "a text column keeps its text";
    EXPECT_EQ(answer["keyColumn"], nullptr);
    EXPECT_EQ(answer["rows"][0]["key"], nullptr);
  }
}

TEST_F(SearchAnswerTest, TextsAreUtf8AndEscapedAsTheTableWritesThem) {
  rows_.rows.resize(1);
  // The byte E9 is é in Latin-1 but not valid UTF-8 before a space, so without a conversion it
  // becomes the replacement character EF BF BD. The space also ends the hex escape; a hex digit in
  // its place would be taken into it.
  rows_.rows[0].cells[1] = {100, "caf\xE9 <b>"};
  rows_.values[0][1] = Stored(sqltype::kVarchar, TextCell("caf\xE9 <b>"), 100.0);
  struct Case {
    const char* codePage;
    bool escape;
    std::string value, text;
  } cases[] = {
      {"", false, "caf\xEF\xBF\xBD <b>", "caf\xEF\xBF\xBD <b>"},
      {"latin1", false, "café <b>", "café <b>"},
      {"latin1", true, "café <b>", "café &lt;b&gt;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.codePage) + (c.escape ? " escaped" : ""));
    ServerSettings settings;
    settings.administrator.escapeDatabaseValues = c.escape;
    request_->SetSettings(settings);
    const SearchAnswer answer = Build(c.codePage);
    ASSERT_EQ(answer.rows.size(), 1u);
    EXPECT_EQ(answer.rows[0].cells[1].value.text, c.value);
    // Escaping applies to the text alone, as the table would write it; the value keeps its plain <
    // and > even when the setting is on.
    EXPECT_EQ(answer.rows[0].cells[1].text, c.text);
    EXPECT_TRUE(json::accept(SearchAnswerJson(answer)));
  }
}

// The header uses column names, not headings, and only columns with a target get a score column.
// Fields hold stored values, so 9500 and not $9,500, and a null value or score is an empty field:
// after the Opel's 0 come three, for PRICE, its score and LISTED.
TEST_F(SearchAnswerTest, CsvHasAHeaderRowRawValuesAndQuotedFields) {
  EXPECT_EQ(
      SearchAnswerCsv(Build()),
      "Rank,ID,MAKE,MAKE score,PRICE,PRICE score,LISTED,PHOTO\r\n"
      "87,17,Honda,100,9500,75,2014-07-15,"
      "ZeltoSrv.exe?Binary&Project=Cars/Cars&BinaryColumn=PHOTO&KeyColumn=ID&Key=17\r\n"
      "40,a b&c,\"Opel, \"\"Kadett\"\"\",0,,,,"
      "ZeltoSrv.exe?Binary&Project=Cars/Cars&BinaryColumn=PHOTO&KeyColumn=ID&Key=a+b%26c\r\n");
  rows_.rows.resize(1);
  rows_.values[0][1] = Stored(sqltype::kVarchar, TextCell("two\r\nlines"), 100.0);
  rows_.values[0][2] = Stored(sqltype::kDouble, NumberCell(9500.25), 74.996);
  // The whole score is set to 74 beside the exact 74.996, so the line below passes only if the CSV
  // takes the exact one.
  rows_.rows[0].cells[2].first = 74;
  const std::string csv = SearchAnswerCsv(Build());
  EXPECT_NE(csv.find("87,17,\"two\r\nlines\",100,9500.25,74.996,"), std::string::npos) << csv;
}

// The name is what follows the last slash or backslash, and search.csv stands in when nothing
// does. Replacement goes byte by byte: é is two bytes in UTF-8 and gives two underscores, as do CR
// and LF together.
TEST(CsvFileNameTest, TheProjectsLastNameMadePlain) {
  struct Case {
    const char* project;
    const char* file;
  } cases[] = {
      {"Cars/Cars", "Cars.csv"},
      {"Cars", "Cars.csv"},
      {"shop\\sub\\Items", "Items.csv"},
      {"my cars;\"x\r\n", "my_cars__x__.csv"},
      {"", "search.csv"},
      {"a/", "search.csv"},
      {"Caf\xC3\xA9", "Caf__.csv"},
  };
  for (const Case& c : cases) EXPECT_EQ(CsvFileName(c.project), c.file) << c.project;
}

}  // namespace
}  // namespace zelto
