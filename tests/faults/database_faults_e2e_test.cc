// Faults of the database under a search, with the built ZeltoSrv run as a web server runs it: a
// server that refuses the connection, one whose session ends while the rows stream in, a locked
// database or table. Each gives its page with exit code 0; the project files and the data are as
// they were, and a search after the fault gives the page it gave before.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/db/db_test_support.h"
#include "tests/search/search_world.h"
#include "tests/support/cgi_run.h"

#ifndef ZELTO_SRV_PATH
#error "ZELTO_SRV_PATH must name the built ZeltoSrv"
#endif

namespace zelto::testing {
namespace {

using dbtest::DataSource;
using dbtest::Driver;

std::string MessagePage(const std::string& text) {
  return "<html><head>\n<title>Zelto</title>\n</head>\n<body>\n<BR><B>Zelto</B><BR>" + text +
         "\n</body>\n</html>\n\n";
}
std::string ErrorPage(const std::string& text) {
  return "<html><head>\n<title>Zelto</title>\n</head>\n<body>\n<b>Zelto Server error</b>:<br>\n" +
         text + "\n</body>\n</html>\n\n";
}

// The template page of every project here: the prices of the ranked rows; and the report form of
// one row.
constexpr char kTemplate[] = "<p>{Zelto BeginDetail}{Zelto Column Price} {Zelto EndDetail}</p>\n";
constexpr char kForm[] = "<p>{ZELTO Column=ID}|{ZELTO Column=Price}</p>\n";
// The report form when its row cannot be read (the form's line feeds are dropped).
constexpr char kFormWithoutRow[] =
    "<p><! ERROR: Open Project failure !>|<! ERROR: Open Project failure !></p>";

// The search world's project directory with the template in it, and a configuration naming it
// whose statements and connects may take one second each.
struct Site {
  std::string config;
  Site() {
    config = dbtest::ScratchDir() + "/faults.conf";
    EXPECT_TRUE(fs::WriteFileAtomic(
        config, "[Directories\\127.0.0.1]\nZLT = " + ProjectDirectoryPath() +
                    "\n[Administrator]\nQuery Timeout = 1\nLogin Timeout = 1\n"));
    EXPECT_TRUE(fs::WriteFileAtomic(ProjectDirectoryPath() + "/faults.htz", kTemplate));
    EXPECT_TRUE(fs::WriteFileAtomic(ProjectDirectoryPath() + "/faults_car.htz", kForm));
  }
};
const Site& TheSite() {
  static const Site site;
  return site;
}

// Every request here is bounded by those settings: one still running after a minute is killed, as
// a web server's CGI time-out kills it, and shows as an answer without exit code 0.
constexpr int kGiveUpSeconds = 60;

CgiAnswer Run(const std::string& query) {
  return RunCgi(ZELTO_SRV_PATH,
                {"REQUEST_METHOD=GET", "QUERY_STRING=" + query, "SERVER_NAME=127.0.0.1",
                 "SCRIPT_NAME=/cgi-bin/ZeltoSrv.exe", "ZELTO_CONFIG=" + TheSite().config,
                 "ODBCSYSINI=" + dbtest::OdbcSysIniDir(), "ODBCINI=" + dbtest::OdbcIniPath()},
                "", kGiveUpSeconds);
}

// The answers of a search of `project` (results table, template page, data export) and of the
// row with ID 7 (report form, picture).
struct Answers {
  CgiAnswer table, page, data, detail, picture;
};
Answers Search(const std::string& project) {
  const std::string targets = "&Project=" + project + "&PRICE=20000";
  const std::string row = "&Project=" + project + "&KeyColumn=ID&Key=7";
  return {Run("Table" + targets), Run("Template&Page=faults" + targets), Run("Data" + targets),
          Run("RowDetail&Page=faults_car.htz" + row), Run("Binary&BinaryColumn=Make" + row)};
}

// The report form of a row that cannot be read writes each column tag's error; the picture is
// the fallback, which this site does not have: an empty answer.
void ExpectNoRow(const Answers& answers) {
  EXPECT_EQ(answers.detail.exitCode, 0);
  EXPECT_EQ(answers.detail.raw, "Content-type: text/html\n\n" + std::string(kFormWithoutRow));
  EXPECT_EQ(answers.picture.exitCode, 0);
  EXPECT_EQ(answers.picture.raw, "Content-type: text/html\n\n");
}

// The one line that a failure leaves in the web server's error log: the command, the project, the
// page's words and the database's (its SQL state and message), never `secret`.
void ExpectFailureLine(const CgiAnswer& answer, const std::string& command,
                       const std::string& project, const std::string& secret = "") {
  const std::string& log = answer.errorLog;
  SCOPED_TRACE(command + ": " + log);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.find('\n'), log.size() - 1) << "one line";
  EXPECT_EQ(
      log.rfind("ZeltoSrv: command=\"" + command + "\" project=\"" + project + "\" page=\"", 0),
      0u);
  EXPECT_NE(log.find(" sqlstate=\""), std::string::npos);
  EXPECT_EQ(log.find(" sqlstate=\"\""), std::string::npos) << "the SQL state is known";
  EXPECT_NE(log.find(" driver=\""), std::string::npos);
  if (!secret.empty()) {
    EXPECT_EQ(log.find(secret), std::string::npos);
  }
}

void ExpectFailureLines(const Answers& answers, const std::string& project,
                        const std::string& secret = "") {
  ExpectFailureLine(answers.table, "Table", project, secret);
  ExpectFailureLine(answers.page, "Template", project, secret);
  ExpectFailureLine(answers.data, "Data", project, secret);
  ExpectFailureLine(answers.detail, "RowDetail", project, secret);
  ExpectFailureLine(answers.picture, "Binary", project, secret);
}

// Every file of the project directory with its bytes.
std::map<std::string, std::string> ProjectFiles() {
  std::map<std::string, std::string> files;
  for (const auto& entry :
       fs::ListDirectory(ProjectDirectoryPath()).value_or(std::vector<fs::DirectoryEntry>{})) {
    files[entry.name] = fs::ReadFile(ProjectDirectoryPath() + "/" + entry.name).value_or("?");
  }
  return files;
}

// The answers of a search that failed after its project had loaded and its database connected:
// the results table's form followed by the message page "Bad result set.", the template's text
// before its first tag followed by the error page of message 10, the export's bare words.
void ExpectFailedSearch(const Answers& failed, const Answers& control, const std::string& project) {
  for (const CgiAnswer* answer : {&failed.table, &failed.page, &failed.data}) {
    EXPECT_EQ(answer->exitCode, 0);
    EXPECT_EQ(answer->header, "Content-type: text/html");
  }
  const std::string message = MessagePage("Bad result set.");
  const std::string& table = failed.table.body;
  ASSERT_GT(table.size(), message.size());
  EXPECT_EQ(table.substr(table.size() - message.size()), message);
  const std::string form = table.substr(0, table.size() - message.size());
  EXPECT_NE(form.find("<FORM"), std::string::npos) << form;
  EXPECT_EQ(control.table.body.substr(0, form.size()), form) << "the form of the search";
  EXPECT_EQ(failed.page.body, "<p>" + ErrorPage("Unable to read database"));
  EXPECT_EQ(failed.data.body, "Bad result set");
  ExpectFailureLine(failed.table, "Table", project);
  ExpectFailureLine(failed.page, "Template", project);
  ExpectFailureLine(failed.data, "Data", project);
  EXPECT_NE(failed.table.errorLog.find(" page=\"Bad result set.\""), std::string::npos);
  EXPECT_NE(failed.table.errorLog.find(" statement=\" SELECT "), std::string::npos);
}

// The control search ranked rows; a search after the fault gives the same answers.
void ExpectSameAnswers(const Answers& after, const Answers& control) {
  ASSERT_EQ(control.data.exitCode, 0);
  ASSERT_NE(control.data.body.find('\t'), std::string::npos) << control.data.body;
  ASSERT_EQ(control.detail.body.find("ERROR"), std::string::npos) << control.detail.body;
  EXPECT_EQ(after.table.raw, control.table.raw);
  EXPECT_EQ(after.page.raw, control.page.raw);
  EXPECT_EQ(after.data.raw, control.data.raw);
  EXPECT_EQ(after.detail.raw, control.detail.raw);
  EXPECT_EQ(after.picture.raw, control.picture.raw);
  for (const CgiAnswer* answer :
       {&after.table, &after.page, &after.data, &after.detail, &after.picture}) {
    EXPECT_EQ(answer->errorLog, "") << "an answer that is no failure leaves the log alone";
  }
}

// A loopback port that nothing listens on any more, as after the server there stopped; empty if
// none could be had.
std::string ClosedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  if (fd >= 0) ::close(fd);
  return bound && address.sin_port != 0 ? std::to_string(ntohs(address.sin_port)) : "";
}

class DatabaseFaultsTest : public ::testing::Test {
 protected:
  void SetUp() override { TheSite(); }
};

TEST_F(DatabaseFaultsTest, RefusedConnectionGivesTheConnectMessage) {
  std::string why;
  const std::optional<DataSource> fixture = dbtest::PostgresDataSource(&why);
  ASSERT_TRUE(fixture.has_value()) << why;
  const std::string port = ClosedPort();
  ASSERT_FALSE(port.empty());
  DataSource wrongPassword = *fixture;
  wrongPassword.password = "not" + fixture->password;
  struct Case {
    const char* label;
    std::optional<DataSource> source;
  } cases[] = {
      {"nothing listens: the server stopped",
       dbtest::ChangedPostgresDataSource("zelto_pg_stopped", {{"Port", port}})},
      {"the password is refused", wrongPassword},
      {"the host rules refuse the client",
       dbtest::ChangedPostgresDataSource("zelto_pg_refused", {{"Database", "zelto_refused"}})},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(c.source.has_value());
    const std::optional<int> native = dbtest::NativeConnectError(*c.source);
    ASSERT_TRUE(native.has_value()) << "the driver connected";
    const std::string project = "refused_" + std::to_string(++number);
    WriteCarsProject(project, *c.source, "cars");
    const auto files = ProjectFiles();
    const std::string message =
        "<p>Unable to connect to DSN: " + c.source->dsn +
        ", TBL: cars.<p>Engine Error = 6, Driver Error = " + std::to_string(*native) + "<p>";
    const Answers answers = Search(project);
    for (const CgiAnswer* answer : {&answers.table, &answers.page, &answers.data}) {
      EXPECT_EQ(answer->exitCode, 0);
      EXPECT_EQ(answer->header, "Content-type: text/html");
    }
    EXPECT_EQ(answers.table.body, MessagePage(message));
    EXPECT_EQ(answers.page.body, "<p>" + ErrorPage("Database Connection Error."));
    EXPECT_EQ(answers.data.body, message);
    ExpectNoRow(answers);
    ExpectFailureLines(answers, project, c.source->password);
    EXPECT_EQ(ProjectFiles(), files);
  }
}

// The database session ends while the search reads its rows: the view under the project calls a
// function that ends its own session at the row with ID 2500, after two batches of 1000 rows have
// reached the search. Only what a whole search ranked is ever shown.
TEST_F(DatabaseFaultsTest, SessionEndingInTheMiddleOfASearchFailsTheSearch) {
  const CarsWorld& world = CarsWorldFor(Driver::kPostgres, "faults");
  ASSERT_TRUE(world.ready) << world.why;
  const std::string function = dbtest::UniqueTableName("ends_session");
  const std::string view = dbtest::UniqueTableName("ending_cars");
  auto defineFunction = [&](const std::string& body) {
    return dbtest::ExecuteSql(world.source, {"CREATE OR REPLACE FUNCTION " + function +
                                             "(id integer) RETURNS integer AS $$ BEGIN " + body +
                                             " RETURN id; END $$ LANGUAGE plpgsql VOLATILE"});
  };
  ASSERT_EQ(defineFunction(""), "");
  // The filter keeps the rows streaming in ID order through the index, one batch at a time.
  ASSERT_EQ(dbtest::ExecuteSql(
                world.source, {"CREATE INDEX ON " + world.table + " (ID)", "ANALYZE " + world.table,
                               "CREATE VIEW " + view + " AS SELECT * FROM " + world.table +
                                   " WHERE " + function + "(ID) = ID"}),
            "");
  WriteCarsProject("ending", world.source, view);
  const Answers control = Search("ending");
  const auto files = ProjectFiles();

  ASSERT_EQ(defineFunction("IF id = 2500 THEN PERFORM pg_terminate_backend(pg_backend_pid()); "
                           "END IF;"),
            "");
  ExpectFailedSearch(Search("ending"), control, "ending");
  EXPECT_EQ(ProjectFiles(), files);

  ASSERT_EQ(defineFunction(""), "");
  ExpectSameAnswers(Search("ending"), control);
}

// Another session holds a lock that keeps the search from reading: the statement gives up after
// the configured Query Timeout of one second and the search fails. On SQLite the driver also waits
// for the lock while it connects, as long as the Login Timeout, whatever the data source's own
// Timeout says (the driver's default, 100 s, when it says nothing).
TEST_F(DatabaseFaultsTest, LockedDatabaseFailsTheSearch) {
  const std::string file = dbtest::NewSqliteDatabase("locked");
  dbtest::WriteDataSource(
      "zelto_sqlite_locked", "SQLite3",
      {{"Database", file}, {"StepAPI", "1"}, {"NoCreat", "1"}, {"Timeout", "1000"}});
  dbtest::WriteDataSource("zelto_sqlite_locked_untimed", "SQLite3",
                          {{"Database", file}, {"StepAPI", "1"}, {"NoCreat", "1"}});
  const DataSource sqlite{"zelto_sqlite_locked", "", ""};
  const DataSource untimed{"zelto_sqlite_locked_untimed", "", ""};
  ASSERT_EQ(CreateCarsTable(sqlite, "cars"), "");
  WriteCarsProject("locked_sqlite", sqlite, "cars");
  WriteCarsProject("locked_sqlite_untimed", untimed, "cars");
  const CarsWorld& postgres = CarsWorldFor(Driver::kPostgres, "locked");
  ASSERT_TRUE(postgres.ready) << postgres.why;
  struct Case {
    const char* label;
    DataSource source;
    std::string table, project;
  } cases[] = {
      {"SQLite: the whole database file", sqlite, "cars", "locked_sqlite"},
      {"SQLite: a data source without Timeout", untimed, "cars", "locked_sqlite_untimed"},
      {"PostgreSQL: the table", postgres.source, postgres.table, postgres.project},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Answers control = Search(c.project);
    const auto files = ProjectFiles();
    const std::string database = fs::ReadFile(file).value_or("");
    {
      dbtest::HeldLock lock(c.source, c.table);
      ASSERT_TRUE(lock.held()) << lock.why();
      const Answers locked = Search(c.project);
      ExpectFailedSearch(locked, control, c.project);
      ExpectNoRow(locked);
    }
    EXPECT_EQ(ProjectFiles(), files);
    EXPECT_EQ(fs::ReadFile(file), database);
    ExpectSameAnswers(Search(c.project), control);
  }
}

}  // namespace
}  // namespace zelto::testing
