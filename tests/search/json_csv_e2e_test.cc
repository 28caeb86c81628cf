// "Json" and "Csv" answered by the built ZeltoSrv, run as a web server runs it, on SQLite and on
// PostgreSQL: the rows are the Data export's rows (same order, ranks and scores), their exact
// scores give the rank again with the targets' weights, the CSV holds the same values, every
// failure comes with its status and code, and texts that are no UTF-8 arrive as UTF-8.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data_source_code_page.h"
#include "platform/file_system.h"
#include "tests/db/db_test.h"
#include "tests/search/search_world.h"
#include "text/utf8_text.h"

namespace zelto::testing {
namespace {

using dbtest::Driver;
using nlohmann::json;

// Puts the same search to the server as Data, Json and Csv and checks the answers against one
// another, cell by cell. The fixture takes its driver's prepared cars table from WorldFor; the
// tests ask the server and read the answers with Split, ReadCsv or the JSON parser. The Data text
// is the reference for order, ranks and whole-number scores, and the JSON then serves as the
// reference for the CSV. The other tests cover failures, the body limit with the allowed origin,
// and stored texts in other code pages.
const CarsWorld& WorldFor(Driver driver) { return CarsWorldFor(driver, "jsoncars"); }

// getline gives nothing for an empty piece at the very end, so the last step adds it back: a;b;
// split at semicolons gives a, b and an empty third part. The row checks rely on this when they
// count 12 fields. An empty text gives no parts.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.push_back("");
  return parts;
}

// The records of an RFC 4180 text: fields split at commas outside quotes, records at CR LF.
std::vector<std::vector<std::string>> ReadCsv(const std::string& text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes, two quote characters stand for one, and the extra step of i skips the
      // second. This test must come before the one for a closing quote, or the pair would end the
      // quoted part.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      record.push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      // The last field of a record has no comma after it, so it is stored here. The step of i
      // below passes over the LF; a CR without an LF does not get here and stays in the field.
      record.push_back(field);
      field.clear();
      records.push_back(record);
      record.clear();
      ++i;
    } else {
      field += c;
    }
  }
  EXPECT_TRUE(field.empty() && record.empty()) << "the last record ends with CR LF";
  return records;
}

// The header line `name` of an answer's header block, or "".
std::string HeaderLine(const CgiAnswer& answer, const std::string& name) {
  // The match needs the exact name, a colon and a space at the start of the line, and the first
  // such line wins. A header with an empty value cannot be told from an absent one.
  for (const std::string& line : Split(answer.header, '\n')) {
    if (line.rfind(name + ": ", 0) == 0) return line.substr(name.size() + 2);
  }
  return "";
}

// The fixture only borrows the world through its pointer. Where the world is not ready, skipping
// in SetUp also keeps the test body from running, so the tests may use world_ without a check.
class JsonCsvTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    world_ = &WorldFor(driver());
    if (!world_->ready) GTEST_SKIP() << world_->why;
  }
  const CarsWorld* world_ = nullptr;
};

TEST_P(JsonCsvTest, RowsAreTheDataRowsAndTheirScoresGiveTheRank) {
  const CgiAnswer data = RunServer("Data&Project=" + world_->project + "&" + kTargets);
  const CgiAnswer answer = RunServer("Json&Project=" + world_->project + "&" + kTargets);
  EXPECT_EQ(answer.exitCode, 0);
  ASSERT_EQ(answer.header, "Content-type: application/json; charset=utf-8");
  ASSERT_TRUE(json::accept(answer.body)) << answer.body.substr(0, 300);
  const json result = json::parse(answer.body);

  std::map<std::string, unsigned> weights;  // column name -> weight of its target
  // ID has no target and so no entry. The loop below looks weights up with at(), which throws if a
  // column without a target ever carries a score.
  for (const json& target : result["targets"]) weights[target["column"]] = target["weight"];
  EXPECT_EQ(weights, (std::map<std::string, unsigned>{
                         {"Make", 4}, {"Mileage", 16}, {"Price", 8}, {"Rating", 8}}));
  std::vector<std::string> names;
  for (const json& column : result["columns"]) names.push_back(column["name"]);
  ASSERT_EQ(names, (std::vector<std::string>{"ID", "Price", "Mileage", "Make", "Rating"}));

  std::vector<std::string> lines = Split(data.body, '\n');
  ASSERT_EQ(lines[0], "40");
  ASSERT_EQ(result["paging"], json::parse(R"({"start":0,"rows":40,"more":false,"ranked":40})"));
  ASSERT_EQ(result["rows"].size(), 40u);
  for (std::size_t n = 0; n < 40; ++n) {
    SCOPED_TRACE("row " + std::to_string(n + 1));
    const json& row = result["rows"][n];
    const std::vector<std::string> fields = Split(lines[n + 1], '\t');
    // Twelve fields are the rank, a score and a text for each of five columns, and the empty piece
    // after the closing tab. Column c has its score at 1 + 2c and its text at 2 + 2c, so Mileage,
    // column 2, uses 5 and 6.
    ASSERT_EQ(fields.size(), 12u);
    EXPECT_EQ(row["number"], n + 1);
    EXPECT_EQ(row["rank"].get<int>(), std::atoi(fields[0].c_str()));
    EXPECT_EQ(row["key"], nullptr) << "no column links to row details";
    double sum = 0, weight = 0;
    for (std::size_t c = 0; c < names.size(); ++c) {
      const json& cell = row["cells"][c];
      const int dataScore = std::atoi(fields[1 + 2 * c].c_str());
      const std::string& dataText = fields[2 + 2 * c];
      EXPECT_EQ(cell["text"], dataText == "<NULL>" ? "" : dataText) << names[c];
      // A cell without a score is null in the JSON and -1 in the Data text. It adds neither to the
      // sum nor to the weight: with no Mileage score the divisor is 4 + 8 + 8 = 20 instead of 36.
      if (cell["score"].is_null()) {
        EXPECT_EQ(dataScore, -1) << names[c];
      } else {
        const double score = cell["score"];
        // Data prints scores cut to whole numbers, so 87.9 must match 87; rounding here would turn
        // it into 88 and fail.
        EXPECT_EQ(static_cast<int>(score), dataScore) << names[c];
        sum += score * weights.at(names[c]);
        weight += weights.at(names[c]);
      }
    }
    EXPECT_EQ(row["cells"][0]["value"],
              std::atoi(row["cells"][0]["text"].get<std::string>().c_str()));
    EXPECT_EQ(row["cells"][2]["value"].is_null(), row["cells"][2]["text"] == "");
    EXPECT_NEAR(sum / weight, row["score"].get<double>(), 1e-9);
    EXPECT_EQ(static_cast<int>(std::trunc(sum / weight)), row["rank"].get<int>());
  }

  // The same rows as CSV, and a page of them.
  const CgiAnswer csv = RunServer("Csv&Project=" + world_->project + "&" + kTargets);
  EXPECT_EQ(csv.header,
            "Content-type: text/csv; charset=utf-8\nContent-Disposition: attachment; "
            "filename=\"" +
                world_->project + ".csv\"");
  const std::vector<std::vector<std::string>> records = ReadCsv(csv.body);
  // The 41 records are the heading and 40 rows. ID has no target and so no score column, which
  // makes 1 + 1 + 4 * 2 = 10 fields and puts Mileage at 4, Make at 6 and the Rating score at 9.
  ASSERT_EQ(records.size(), 41u);
  EXPECT_EQ(records[0], (std::vector<std::string>{"Rank", "ID", "Price", "Price score", "Mileage",
                                                  "Mileage score", "Make", "Make score", "Rating",
                                                  "Rating score"}));
  for (std::size_t n = 0; n < 40; ++n) {
    const json& row = result["rows"][n];
    const std::vector<std::string>& record = records[n + 1];
    ASSERT_EQ(record.size(), 10u);
    EXPECT_EQ(record[0], std::to_string(row["rank"].get<int>()));
    EXPECT_EQ(record[1], row["cells"][0]["value"].dump());
    EXPECT_EQ(record[4], row["cells"][2]["value"].is_null() ? "" : row["cells"][2]["value"].dump());
    EXPECT_EQ(record[6], row["cells"][3]["value"]);
    EXPECT_DOUBLE_EQ(std::atof(record[9].c_str()), row["cells"][4]["score"].get<double>());
  }
  // Start counts from 0, so of 40 ranked rows 35 to 39 remain: five, though ten were asked for.
  // Comparing a whole row also proves that its number stays 36 instead of starting again at 1.
  const CgiAnswer page =
      RunServer("Json&Project=" + world_->project + "&" + kTargets + "&Start=35&Rows=10");
  const json paged = json::parse(page.body);
  EXPECT_EQ(paged["paging"], json::parse(R"({"start":35,"rows":5,"more":false,"ranked":40})"));
  EXPECT_EQ(paged["rows"][0], result["rows"][35]);
}

// A project over `table` of `source` named `name`, for the failure cases.
std::string FailingProject(const std::string& name, const dbtest::DataSource& source,
                           const std::string& table) {
  WriteCarsProject(name, source, table);
  return name;
}

TEST_P(JsonCsvTest, FailuresHaveTheirStatusesAndCodes) {
  std::string dead;
  if (sqlite()) {
    dead = FailingProject("json_dead_sqlite",
                          dbtest::SqliteDataSource(dbtest::ScratchDir() + "/no-such.db"), "CARS");
  } else {
    std::optional<dbtest::DataSource> source =
        mariadb() ? dbtest::ChangedMariaDbDataSource("json_dead_my", {{"Port", "1"}})
                  : dbtest::ChangedPostgresDataSource("json_dead_pg", {{"Port", "1"}});
    ASSERT_TRUE(source.has_value());
    dead = FailingProject(source->dsn, *source, "CARS");
  }
  // Here the database can be reached and only the table is absent, which separates searchFailed
  // with 500 from databaseUnreachable with 503.
  const std::string missingTable =
      FailingProject(world_->project + "_notable", world_->source, world_->table + "_missing");
  // query has to begin with Json: the loop cuts off those four letters and puts each command in
  // front, so Json&Project=x becomes Csv&Project=x. An empty code marks the control row, which
  // must carry no Status line.
  struct Case {
    std::string query;
    std::string status;  // the Status line, "" for none
    std::string code;
  } cases[] = {
      {"Json&Project=" + world_->project + "&" + kTargets, "", ""},  // control
      {"Json&" + std::string(kTargets), "Status: 400 Bad Request", "noProjectField"},
      {"Json&Project=&" + std::string(kTargets), "Status: 400 Bad Request", "noProjectName"},
      {"Json&Project=" + world_->project + "&Start=x", "Status: 400 Bad Request", "badStart"},
      {"Json&Project=" + world_->project + "&Rows=-3", "Status: 400 Bad Request", "badRows"},
      {"Json&Project=no_such_project", "Status: 404 Not Found", "projectNotFound"},
      {"Json&Project=" + dead + "&PRICE=1", "Status: 503 Service Unavailable",
       "databaseUnreachable"},
      {"Json&Project=" + missingTable + "&PRICE=1", "Status: 500 Internal Server Error",
       "searchFailed"},
  };
  for (const Case& c : cases) {
    for (const char* command : {"Json", "Csv"}) {
      const std::string query = command + c.query.substr(4);
      SCOPED_TRACE(query);
      const CgiAnswer answer = RunServer(query);
      EXPECT_EQ(answer.exitCode, 0);
      if (c.code.empty()) {
        EXPECT_EQ(HeaderLine(answer, "Status"), "");
        continue;
      }
      EXPECT_EQ(answer.header.substr(0, answer.header.find('\n')), c.status);
      EXPECT_EQ(HeaderLine(answer, "Content-type"), "application/json; charset=utf-8");
      ASSERT_TRUE(json::accept(answer.body)) << answer.body;
      const json failure = json::parse(answer.body);
      EXPECT_EQ(failure["error"], c.code);
      // The 8 skips "Status: ", and atoi stops at the next space, so "Status: 404 Not Found" gives
      // 404.
      EXPECT_EQ(failure["status"], std::atoi(c.status.c_str() + 8));
      EXPECT_FALSE(failure["message"].get<std::string>().empty());
      EXPECT_NE(answer.errorLog.find("page="), std::string::npos) << "the error log has its line";
    }
  }
  // The messages are the results table's, as text.
  EXPECT_EQ(json::parse(RunServer("Json&Project=no_such_project").body)["message"],
            "Error reading project file no_such_project.");
  // No target is given, yet the connection is still tried and refused. The text starts at once
  // with the sentence, without the paragraph tag that opens the same message in a Data answer.
  const std::string refused = json::parse(RunServer("Json&Project=" + dead).body)["message"];
  EXPECT_EQ(refused.rfind("Unable to connect to DSN: ", 0), 0u) << refused;
  EXPECT_EQ(refused.find('<'), std::string::npos) << refused;
}

TEST_P(JsonCsvTest, TooLargeRequestsAndTheAllowedOrigin) {
  const std::string config = dbtest::ScratchDir() + "/json-limits.conf";
  ASSERT_TRUE(
      fs::WriteFileAtomic(config, "[Directories\\127.0.0.1]\nZLT = " + ProjectDirectoryPath() +
                                      "\n[Administrator]\nRequest Body Limit = 100\n"
                                      "Json Allow Origin = https://shop.example\n"));
  auto run = [&](const std::string& command, const std::string& body) {
    return RunCgi(ZELTO_SRV_PATH_FOR_JSON,
                  {"REQUEST_METHOD=POST", "QUERY_STRING=" + command,
                   "CONTENT_LENGTH=" + std::to_string(body.size()), "SERVER_NAME=127.0.0.1",
                   "ZELTO_CONFIG=" + config, "ODBCSYSINI=" + dbtest::OdbcSysIniDir(),
                   "ODBCINI=" + dbtest::OdbcIniPath()},
                  body);
  };
  // The fixed parts take 8 + 12 = 20 bytes, so with a limit of 100 the project name may have at
  // most 80 before this request is refused.
  const CgiAnswer small = run("Json", "Project=" + world_->project + "&PRICE=20000");
  EXPECT_EQ(small.header,
            "Content-type: application/json; charset=utf-8\n"
            "Access-Control-Allow-Origin: https://shop.example");
  // The 200 filler bytes alone pass the limit of 100, whatever the project's name.
  const std::string large =
      "Project=" + world_->project + "&PRICE=20000&X=" + std::string(200, 'x');
  for (const char* command : {"Json", "Csv"}) {
    const CgiAnswer answer = run(command, large);
    EXPECT_EQ(answer.exitCode, 0);
    EXPECT_EQ(answer.header.substr(0, answer.header.find('\n')), "Status: 400 Bad Request")
        << command;
    EXPECT_EQ(answer.body,
              R"({"error":"requestTooLarge","status":400,"message":"Request too large"})"
              "\n")
        << command;
  }
  const CgiAnswer table = run("Table", large);
  EXPECT_NE(table.body.find("Request too large"), std::string::npos) << "other commands: the page";
  EXPECT_EQ(table.header, "Content-type: text/html");
  const CgiAnswer csv = run("Csv", "Project=" + world_->project + "&PRICE=20000");
  EXPECT_EQ(HeaderLine(csv, "Access-Control-Allow-Origin"), "") << "the origin is the Json's";
}

// Texts that are no UTF-8 in the database: each data source below declares its code page or not.
// SQLite holds the bytes as stored; PostgreSQL sends Latin-1 to a session whose client encoding is
// LATIN1; the MariaDB driver sends its Charset's bytes.
TEST_P(JsonCsvTest, TextsOfOtherCodePagesArriveAsUtf8) {
  // The three bytes are U+FFFD, the replacement character. It must stand for the Latin-1 byte of é
  // when no code page is declared, since E9 at the end of a text is no complete UTF-8 sequence.
  const std::string broken = "Caf\xEF\xBF\xBD";
  struct Source {
    std::string dsn;
    std::string codePage;  // the data source's Charset
    std::string expected;  // the text as the answers carry it
  };
  // The order counts: the last check joins the first two names. For SQLite and PostgreSQL the
  // first declares nothing, so the second's latin1 must be found.
  std::vector<Source> sources;
  const std::string table = dbtest::UniqueTableName("latin");
  const std::string create = "CREATE TABLE " + table +
                             " (ID INTEGER, PRICE INTEGER, MILEAGE INTEGER, MAKE VARCHAR(20), "
                             "RATING DOUBLE PRECISION)";
  dbtest::DataSource setup;
  std::string insert = "INSERT INTO " + table + " VALUES (1, 100, 5, 'Café', 1.0)";
  if (sqlite()) {
    const std::string file = dbtest::NewSqliteDatabase("latin");
    setup = dbtest::SqliteDataSource(file);
    // The hexadecimal bytes 43 61 66 E9 are Café in Latin-1. Casting a blob to TEXT keeps the
    // bytes as they are, so the file really holds text that is not UTF-8.
    insert = "INSERT INTO " + table + " VALUES (1, 100, 5, CAST(X'436166E9' AS TEXT), 1.0)";
    for (const auto& [codePage, expected] :
         {std::pair<std::string, std::string>{"", broken}, {"latin1", "Café"}}) {
      const std::string dsn = "json_latin_sqlite_" + (codePage.empty() ? "none" : codePage);
      std::vector<std::pair<std::string, std::string>> keys = {
          {"Database", file}, {"StepAPI", "1"}, {"NoCreat", "1"}};
      if (!codePage.empty()) keys.emplace_back("Charset", codePage);
      dbtest::WriteDataSource(dsn, "SQLite3", keys);
      sources.push_back({dsn, codePage, expected});
    }
  } else if (mariadb()) {
    std::optional<dbtest::DataSource> source = dbtest::MariaDbDataSource();
    ASSERT_TRUE(source.has_value());
    setup = *source;
    for (const auto& [codePage, expected] :
         {std::pair<std::string, std::string>{"utf8mb4", "Café"}, {"latin1", "Café"}}) {
      const std::string dsn = "json_latin_my_" + codePage;
      ASSERT_TRUE(dbtest::ChangedMariaDbDataSource(dsn, {{"Charset", codePage}}).has_value());
      sources.push_back({dsn, codePage, expected});
    }
  } else {
    std::optional<dbtest::DataSource> source = dbtest::PostgresDataSource();
    ASSERT_TRUE(source.has_value());
    setup = *source;
    for (const auto& [codePage, expected] :
         {std::pair<std::string, std::string>{"", broken}, {"latin1", "Café"}}) {
      const std::string dsn = "json_latin_pg_" + (codePage.empty() ? "none" : codePage);
      // The session setting makes the server send Latin-1 in both cases; only Charset differs, and
      // without it the last letter cannot be read.
      std::vector<std::pair<std::string, std::string>> changes = {
          {"ConnSettings", "SET client_encoding TO 'LATIN1'"}};
      if (!codePage.empty()) changes.emplace_back("Charset", codePage);
      ASSERT_TRUE(dbtest::ChangedPostgresDataSource(dsn, changes).has_value());
      sources.push_back({dsn, codePage, expected});
    }
  }
  ASSERT_EQ(dbtest::ExecuteSql(setup, {create, insert}), "");
  for (const Source& source : sources) {
    SCOPED_TRACE(source.dsn);
    EXPECT_EQ(DeclaredCodePage(source.dsn), source.codePage);
    const std::string project = source.dsn;
    WriteCarsProject(project, {source.dsn, setup.userId, setup.password}, table);
    // A target ranks rows and does not filter them, so the table's only row comes back although
    // its make is not Opel.
    const CgiAnswer answer = RunServer("Json&Project=" + project + "&MAKE=Opel");
    ASSERT_TRUE(json::accept(answer.body)) << answer.body;
    const json result = json::parse(answer.body);
    ASSERT_EQ(result["rows"].size(), 1u) << answer.body;
    EXPECT_EQ(result["rows"][0]["cells"][3]["value"], source.expected);
    EXPECT_EQ(result["rows"][0]["cells"][3]["text"], source.expected);
    const CgiAnswer csv = RunServer("Csv&Project=" + project + "&MAKE=Opel");
    EXPECT_TRUE(IsValidUtf8(csv.body));
    EXPECT_NE(csv.body.find("," + source.expected + ","), std::string::npos) << csv.body;
  }
  // A list of data sources takes the first one that declares a code page.
  EXPECT_EQ(DeclaredCodePage(sources[0].dsn + ", " + sources[1].dsn),
            sources[0].codePage.empty() ? sources[1].codePage : sources[0].codePage);
}

// Each test above runs once for each value of AllDrivers, and sqlite() and mariadb() choose the
// branch inside it.
INSTANTIATE_TEST_SUITE_P(Drivers, JsonCsvTest, dbtest::AllDrivers(), dbtest::DriverTestName);

}  // namespace
}  // namespace zelto::testing
