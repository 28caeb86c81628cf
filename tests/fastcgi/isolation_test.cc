// Nothing of one request reaches another in a FastCGI process. A table of requests covering every
// command of both programs (the program, search and sample tests' kinds of cases: searches,
// template pages, row details, pictures, exports, information pages, intake failures, the
// publisher's commands) over two projects on two data sources (the bundled Cars sample on SQLite,
// a generated cars table on PostgreSQL) is sent in a random order, each request repeated, to one
// long-lived FastCGI process per program; right before each, the same request is answered by a
// fresh CGI process. Every FastCGI answer and its error-log lines must equal the CGI ones byte for
// byte. Among them are requests that fail in every way a request can: a refused connect, a
// locked database, a template that ends in a fatal result, a SQL tag the session refuses, a body
// and a parameter count over the limits; each is followed by a search on the same data source,
// which must answer as it always does.
//
// The random order's seed is printed; ZELTO_ISOLATION_SEED repeats an order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "model/project_loader.h"
#include "model/project_writer.h"
#include "model/zelto_doc.h"
#include "platform/file_system.h"
#include "tests/db/db_test_support.h"
#include "tests/search/search_world.h"
#include "tests/support/cgi_run.h"
#include "tests/support/fastcgi_run.h"
#include "tests/support/temp_directory.h"

namespace zelto::testing {
namespace {

const char kSrv[] = ZELTO_SRV_PATH;
const char kPub[] = ZELTO_PUB_PATH;
const char kBuild[] = ZELTO_BUILD_DIR;
const char kPublisherPassword[] = "isolation-pw";

struct Request {
  std::string label;
  const char* program = kSrv;
  std::vector<std::string> variables;  // the CGI variables of the request alone
  std::string body;
  std::string shows;  // a text the answer (or its error-log line) must hold, "" for any
};

// `request`, whose answer must hold `text`: the case is what its label says.
Request Showing(Request request, std::string text) {
  request.shows = std::move(text);
  return request;
}

// A request and what must follow it (a search that shows the data source is still sound).
using Unit = std::vector<Request>;

Request Get(std::string label, const std::string& query, const char* program = kSrv) {
  return {std::move(label), program, {"REQUEST_METHOD=GET", "QUERY_STRING=" + query}, "", ""};
}

Request Post(std::string label, const std::string& query, std::string body,
             const char* program = kSrv) {
  Request request{std::move(label),
                  program,
                  {"REQUEST_METHOD=POST", "QUERY_STRING=" + query,
                   "CONTENT_LENGTH=" + std::to_string(body.size()),
                   "CONTENT_TYPE=application/x-www-form-urlencoded"},
                  std::move(body),
                  ""};
  return request;
}

// One publisher upload of `bytes` as file `name` of kind `type`.
std::string PublishBody(const std::string& account, const std::string& type,
                        const std::string& name, const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string base64;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    unsigned value = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) value |= static_cast<unsigned char>(bytes[i + 2]);
    base64 += kDigits[(value >> 18) & 63];
    base64 += kDigits[(value >> 12) & 63];
    base64 += i + 1 < bytes.size() ? kDigits[(value >> 6) & 63] : '=';
    base64 += i + 2 < bytes.size() ? kDigits[value & 63] : '=';
  }
  return "projectname=Iso&username=designer&password=" + account + "&localfile=C:\\Design\\" +
         name + "&type=" + type + "&FileSize=" + std::to_string(bytes.size()) +
         "&data=Content-transfer-encoding: base64\r\n\r\n" + base64 + "\r\n";
}

class FastCgiIsolationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = &CarsWorldFor(dbtest::Driver::kPostgres, "iso");
    if (!world_->ready) GTEST_SKIP() << world_->why;
    locked_ = &CarsWorldFor(dbtest::Driver::kSqlite, "isolock");
    ASSERT_TRUE(locked_->ready) << locked_->why;
    ASSERT_NO_FATAL_FAILURE(WriteRefusedProject());
    ASSERT_NO_FATAL_FAILURE(WritePages());
    ASSERT_NO_FATAL_FAILURE(MakeSample());
    ASSERT_NO_FATAL_FAILURE(WriteConfiguration());
  }

  // The world's project on a data source whose port nothing listens on.
  void WriteRefusedProject() {
    std::string why;
    std::optional<dbtest::DataSource> refused =
        dbtest::ChangedPostgresDataSource("zelto_pg_refused", {{"Port", "1"}}, &why);
    ASSERT_TRUE(refused) << why;
    LoadedProject loaded;
    ASSERT_EQ(LoadProject(loaded, ProjectDirectoryPath(), world_->project), kProjectLoaded);
    loaded.project->grid.connection.dataSource = refused->dsn;
    ASSERT_TRUE(fs::WriteFileAtomic(ProjectDirectoryPath() + "/iso_refused.zlt",
                                    ProjectFileBytes(*loaded.project)));
  }

  // The PostgreSQL project's template page, report form, a template that ends in a fatal result
  // and one whose SQL tag the read-only session refuses.
  void WritePages() {
    const std::string& dir = ProjectDirectoryPath();
    ASSERT_TRUE(fs::WriteFileAtomic(
        dir + "/iso.htz",
        "<html><body>{Zelto Project=" + world_->project +
            " Rows=4}\n<p>{Zelto Targets Importance}</p>\n<p>{Zelto Environment REQUEST_METHOD}"
            " {Zelto QueryString Page}</p>\n{Zelto BeginDetail}<p>{Zelto RowNum}. "
            "{Zelto Column ID} {Zelto Column Make} {Zelto Column Price} "
            "{Zelto Column Rank Display=Score}</p>\n{Zelto EndDetail}\n"
            "{Zelto Previous Link=\"prev\" GreyLink=\"-\"} {Zelto Next Link=\"next\"}\n"
            "</body></html>\n"));
    ASSERT_TRUE(fs::WriteFileAtomic(
        dir + "/car.htz",
        "<h1>{ZELTO Project \"" + world_->project +
            "\" KeyColumn ID}{ZELTO Column=ID}</h1>\n<p>{ZELTO Column=Make}|{ZELTO Column=Price}|"
            "{ZELTO Column=Mileage}</p>\n<a href=\"{ZELTO NEXT}\">Next</a>\n"));
    ASSERT_TRUE(fs::WriteFileAtomic(dir + "/fatal.htz",
                                    "<p>before</p>{Zelto BeginDetail}{Zelto Column ID}"
                                    "{Zelto EndDetail}"));
    ASSERT_TRUE(fs::WriteFileAtomic(dir + "/write.htz",
                                    "<p>{Zelto Debug Display}{Zelto Project=" + world_->project +
                                        "}{Zelto SQL \"DELETE FROM " + world_->table + "\"}</p>"));
  }

  // The bundled sample, its project beside the world's, its data source in the tests' ODBC file.
  void MakeSample() {
    sampleDir_ = temp_.Path("sample");
    const std::string command = std::string(std::getenv("ZELTO_SOURCE_DIR")) +
                                "/scripts/make-sample.sh --projects '" + ProjectDirectoryPath() +
                                "' '" + kBuild + "' '" + sampleDir_ + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    dbtest::WriteDataSource(
        "ZeltoCars", "SQLite3",
        {{"Database", sampleDir_ + "/data/cars.db"}, {"NoCreat", "1"}, {"StepAPI", "1"}});
  }

  void WriteConfiguration() {
    config_ = temp_.Path("zelto.conf");
    ASSERT_TRUE(fs::WriteFileAtomic(
        config_, "[Directories\\127.0.0.1]\nZLT = " + ProjectDirectoryPath() +
                     "\nZeltoIcons = /ZeltoIcons/\nWebRootDir = " + temp_.Path("htdocs") +
                     "\nZELTOGRAPHICS = /ZeltoGraphics/\nGRAPHICS = /graphics/\n"
                     "ServerProjectRootDir = /zprojects\n"
                     "[Administrator]\nUse Localhost = 1\nQuery Timeout = 1\nLogin Timeout = 2\n"
                     "Request Body Limit = 65536\nRequest Parameter Limit = 200\n"
                     "Connection Idle Time = 600\n"));
    const std::string account = "printf '%s\\n' " + std::string(kPublisherPassword) + " | '" +
                                kBuild + "/tools/zelto-account' --config '" + config_ +
                                "' designer > /dev/null";
    ASSERT_EQ(std::system(account.c_str()), 0) << account;
  }

  // What a web server adds to every request (lighttpd's variables and its setenv settings).
  std::vector<std::string> ServerVariables(const char* program) const {
    return {"SERVER_NAME=127.0.0.1",
            "SERVER_SOFTWARE=lighttpd/1.4.69",
            "SERVER_PORT=8080",
            "GATEWAY_INTERFACE=CGI/1.1",
            std::string("SCRIPT_NAME=/cgi-bin/") +
                (program == std::string(kSrv) ? "ZeltoSrv.exe" : "ZeltoPub.exe"),
            "ZELTO_CONFIG=" + config_,
            "ODBCSYSINI=" + dbtest::OdbcSysIniDir(),
            "ODBCINI=" + dbtest::OdbcIniPath(),
            "TZ=UTC"};
  }

  std::vector<Unit> Table(const std::string& keysCookie) const {
    const std::string pg = world_->project;
    const std::string targets = kTargets;
    const std::string form =
        "Project=Cars%2FCars&Make=Honda&Model=&Price=9000&Year=&Mileage=&Colour=RED&ZipCode=&"
        "ListingDate=&RI_Make=Very&RI_Model=Some&RI_Price=Most&RI_Year=Some&RI_Mileage=Some&"
        "RI_Colour=Little&RI_ZipCode=Little&RI_ListingDate=Least&ZltHdr2=ZltHdr2";
    Request sampleProbe = Get("sample: data", "Data&Project=Cars/Cars&Make=Honda&Price=9000");
    Request pgProbe = Get("postgresql: data", "Data&Project=" + pg + "&" + targets);
    Request detail = Get("sample: row detail with the keys cookie",
                         "RowDetail&Page=detail.htz&Key=17&Project=Cars/Cars&KeyColumn=Id");
    detail.variables.push_back("HTTP_COOKIE=" + keysCookie);
    std::string manyParameters;
    for (int i = 0; i < 201; ++i) manyParameters += "p" + std::to_string(i) + "=1&";
    const std::string page = "<html><body>an uploaded page</body></html>\n";
    std::vector<Unit> units = {
        // The sample on SQLite: every command.
        {Get("sample: first visit", "Table&Project=Cars/Cars")},
        {Showing(Post("sample: search form", "Table", form), "RowDetail&Page=detail.htz&Key=")},
        {Showing(
            Get("sample: template", "Template&Page=cars&Project=Cars/Cars&Make=Honda&Price=9000"),
            "ZeltoSrv.exe?Binary")},
        {Get("sample: template, later page",
             "Template&Page=cars&Project=Cars/Cars&Colour=RED&Year=2020&START=6")},
        {detail},
        {Showing(Get("sample: picture",
                     "Binary&Project=Cars/Cars&BinaryColumn=Photo&KeyColumn=Id&Key=3"),
                 "Content-type: image/")},
        {sampleProbe},
        {Get("sample: project info", "ProjectInfo&Project=Cars/Cars")},
        {Get("sample: json", "Json&Project=Cars/Cars&Make=Honda&Rows=3")},
        {Get("sample: csv", "Csv&Project=Cars/Cars&Colour=RED&Start=2&Rows=4")},
        {Get("sample: health", "Health&Project=Cars/Cars")},
        // The generated table on PostgreSQL.
        {Post("postgresql: results table", "Table",
              "Project=" + pg + "&" + targets + "&ZltHdr2=ZltHdr2")},
        {pgProbe},
        {Get("postgresql: project info", "ProjectInfo&Project=" + pg)},
        {Get("postgresql: template", "Template&Page=iso&Project=" + pg + "&" + targets)},
        {Get("postgresql: template, second page",
             "Template&Page=iso&Project=" + pg + "&" + targets + "&START=5")},
        {Showing(Get("postgresql: row detail", "RowDetail&Page=car.htz&Key=17&Project=" + pg),
                 "<h1>17</h1>")},
        {Get("postgresql: json", "Json&Project=" + pg + "&" + targets + "&Rows=5")},
        // Pages without a project, and intake failures.
        {Get("about", "About")},
        {Get("version", "Version&x=1")},
        {Get("unknown command", "Nothing")},
        {Request{"no method", kSrv, {"QUERY_STRING=Version"}, "", ""}},
        {Get("empty command word", "&Project=x")},
        {Get("missing project", "Table&Project=NoSuchProject")},
        {Get("missing template", "Template&Page=nothing&Project=" + pg)},
        // Failures, each followed by a search on the same data source.
        {Showing(Get("refused connect: table", "Table&Project=iso_refused&" + targets),
                 "Unable to connect to DSN"),
         pgProbe},
        {Showing(Get("refused connect: data", "Data&Project=iso_refused&" + targets),
                 "Unable to connect to DSN"),
         pgProbe},
        {Showing(Get("refused connect: template", "Template&Page=iso&Project=iso_refused"),
                 "Connection refused"),
         pgProbe},
        {Showing(Get("locked database", "Data&Project=" + locked_->project + "&" + targets),
                 "database is locked"),
         sampleProbe},
        {Showing(Get("fatal template result", "Template&Page=fatal&Project=NoSuchProject"),
                 "<p>before</p><html><head>"),
         pgProbe},
        {Showing(Get("SQL tag refused by the session", "Template&Page=write&Project=" + pg),
                 "read-only transaction"),
         pgProbe},
        {Showing(Post("body over the limit", "Table",
                      "Project=Cars%2FCars&x=" + std::string(70000, 'y')),
                 "Request too large"),
         sampleProbe},
        {Showing(Post("parameters over the limit", "Data", manyParameters + "Project=" + pg),
                 "Request too large"),
         pgProbe},
        // The publisher.
        {Get("publisher: version", "Version", kPub)},
        {Get("publisher: about", "About", kPub)},
        {Get("publisher: location", "Location&Dir=all", kPub)},
        {Get("publisher: project names", "ProjectNames", kPub)},
        {Post("publisher: file newer", "FileNewer",
              "projectname=Cars&buffer=project,Cars.zlt,20010315,93006", kPub)},
        {Post("publisher: data source exists", "DSNexists", "DataSource=ZeltoCars", kPub)},
        {Post("publisher: data source missing", "DSNexists", "DataSource=NoSuchSource", kPub)},
        {Showing(Post("publisher: wrong password", "Publish",
                      PublishBody("wrong", "HTML", "iso.html", page), kPub),
                 "ERROR1420")},
        {Showing(Post("publisher: page", "Publish",
                      PublishBody(kPublisherPassword, "HTML", "iso.html", page), kPub),
                 "\n\nOK")},
        {Get("publisher: unknown command", "Nothing", kPub)},
    };
    return units;
  }

  // The CGI answer of `request`, then the FastCGI process's answer: both must be the same.
  void Compare(const Request& request, FastCgiProgram& process, int position) {
    std::vector<std::string> variables = request.variables;
    for (const std::string& added : ServerVariables(request.program)) variables.push_back(added);
    const CgiAnswer cgi = RunCgi(request.program, variables, request.body);
    const CgiAnswer fastCgi = process.Ask(variables, request.body);
    const std::string where = "#" + std::to_string(position) + " " + request.label;
    EXPECT_EQ(cgi.exitCode, 0) << where;
    EXPECT_EQ(fastCgi.exitCode, 0) << where << " (FastCGI)";
    EXPECT_FALSE(cgi.raw.empty()) << where;
    EXPECT_EQ(fastCgi.raw, cgi.raw) << where;
    EXPECT_EQ(process.lastErrors(), cgi.errorLog) << where << " (error log)";
    EXPECT_NE((cgi.raw + cgi.errorLog).find(request.shows), std::string::npos)
        << where << ": the answer is not the case's\n"
        << cgi.raw.substr(0, 2000) << cgi.errorLog;
    if (const char* show = std::getenv("ZELTO_ISOLATION_SHOW")) {
      if (request.label.find(show) != std::string::npos)
        std::printf("%s: %s | %s\n", where.c_str(), cgi.raw.c_str(), cgi.errorLog.c_str());
    }
  }

  TempDirectory temp_{"zelto-isolation"};
  const CarsWorld* world_ = nullptr;
  const CarsWorld* locked_ = nullptr;
  std::string sampleDir_;
  std::string config_;
};

TEST_F(FastCgiIsolationTest, EveryAnswerIsTheCgiAnswerInAnyOrder) {
  // The keys cookie a visitor has after the sample's search.
  Request search =
      Post("", "Table", "Project=Cars%2FCars&Make=Honda&Price=9000&RI_Make=Very&ZltHdr2=ZltHdr2");
  for (const std::string& added : ServerVariables(kSrv)) search.variables.push_back(added);
  const CgiAnswer searched = RunCgi(kSrv, search.variables, search.body);
  const std::size_t cookieAt = searched.header.find("Set-Cookie: ");
  ASSERT_NE(cookieAt, std::string::npos) << searched.header;
  const std::string cookie =
      searched.header.substr(cookieAt + 12, searched.header.find(';', cookieAt) - cookieAt - 12);

  std::vector<Unit> order;
  for (const Unit& unit : Table(cookie)) {
    // The locked database waits out its time-out on every ask: twice is enough.
    const int repeats = unit.front().label == "locked database" ? 2 : 3;
    for (int i = 0; i < repeats; ++i) order.push_back(unit);
  }
  std::random_device device;
  unsigned seed = device();
  if (const char* fixed = std::getenv("ZELTO_ISOLATION_SEED")) {
    seed = static_cast<unsigned>(std::strtoul(fixed, nullptr, 10));
  }
  std::printf("random order seed: %u (ZELTO_ISOLATION_SEED repeats it)\n", seed);
  std::mt19937 random(seed);
  std::shuffle(order.begin(), order.end(), random);

  // A lock that makes every statement on the locked project's database wait out its time-out.
  dbtest::HeldLock lock(locked_->source, locked_->table);
  ASSERT_TRUE(lock.held()) << lock.why();

  // The processes' own environment: what whoever started them gave them.
  const std::vector<std::string> processEnvironment = {
      "ODBCSYSINI=" + dbtest::OdbcSysIniDir(), "ODBCINI=" + dbtest::OdbcIniPath(), "TZ=UTC"};
  FastCgiProgram server(kSrv, processEnvironment, temp_.path());
  FastCgiProgram publisher(kPub, processEnvironment, temp_.path());
  ASSERT_TRUE(server.started());
  ASSERT_TRUE(publisher.started());
  int position = 0;
  for (const Unit& unit : order) {
    for (const Request& request : unit) {
      Compare(request, request.program == std::string(kSrv) ? server : publisher, ++position);
    }
  }
  std::printf("%d requests compared\n", position);
  // Both processes served everything and end cleanly.
  EXPECT_EQ(server.Stop(), 0);
  EXPECT_EQ(publisher.Stop(), 0);
}

}  // namespace
}  // namespace zelto::testing
