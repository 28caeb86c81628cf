// DSNexists and CreateDSN on ODBC files of the test's own (ODBCSYSINI, ODBCINI).
#include "publisher/data_sources.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/file_system.h"
#include "tests/support/temp_directory.h"

namespace zelto {
namespace {

// The installer library reads ODBCSYSINI once per process, so the suite keeps one directory and
// every test writes its files afresh.
class DataSourcesTest : public ::testing::Test {
 protected:
  // Both variables are set before a test runs a command, because a command reaches the files by
  // two ways that have to agree: WriteDataSource works out the path from the environment, while
  // ListHolds and InstalledDriver ask the installer library.
  static void SetUpTestSuite() {
    temp_ = new testing::TempDirectory("zelto-dsn");
    ::setenv("ODBCSYSINI", temp_->path().c_str(), 1);
    ::setenv("ODBCINI", temp_->Path("user.ini").c_str(), 1);
  }
  static void TearDownTestSuite() {
    ::unsetenv("ODBCSYSINI");
    ::unsetenv("ODBCINI");
    delete temp_;
    temp_ = nullptr;
  }
  // Rewrites both system files and removes the user file, so that a data source made by one test
  // is not found by the next. A failed ASSERT here ends the test before its body runs against
  // stale files.
  void SetUp() override {
    // The kind of a driver comes from its Driver library, not from its section name, so the
    // library names matter here. The first two lead to attribute lists of their own, and the third
    // stands for a library of neither driver.
    ASSERT_TRUE(fs::WriteFileAtomic(temp_->Path("odbcinst.ini"),
                                    "[SQLite3]\nDescription = SQLite\nDriver = "
                                    "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so\n"
                                    "[PostgreSQL]\nDriver = psqlodbca.so\n"
                                    "[Other]\nDriver = /opt/other/libotherodbc.so\n"));
    ASSERT_TRUE(fs::WriteFileAtomic(temp_->Path("odbc.ini"),
                                    "[Existing]\nDriver = SQLite3\nDatabase = /x.db\n"));
    // The user file has to be absent, not just empty: FileModes checks the mode that a newly made
    // file gets.
    fs::DiscardFile(temp_->Path("user.ini"));
  }

  // Calls the command directly on a fresh request and returns the page text it appended. An empty
  // result is therefore an answer too: for DSNexists it means that the name was found.
  std::string Run(void (*command)(CPublishRequest&), RawParameterMap parameters) {
    CPublishRequest request;
    request.parameters = std::move(parameters);
    command(request);
    return request.pageText;
  }
  std::string Exists(const std::string& name) { return Run(&DSNexists, {{"DATASOURCE", name}}); }
  std::string Create(const std::string& driver, const std::string& kind, const std::string& line) {
    return Run(&CreateDSN, {{"DRIVER", driver}, {"REQUEST", kind}, {"DSNLINE", line}});
  }
  // A missing file reads as empty text, here and in User, so these helpers do not tell the two
  // apart.
  std::string System() { return fs::ReadFile(temp_->Path("odbc.ini")).value_or(""); }
  std::string User() { return fs::ReadFile(temp_->Path("user.ini")).value_or(""); }

  static testing::TempDirectory* temp_;
};

testing::TempDirectory* DataSourcesTest::temp_ = nullptr;

TEST_F(DataSourcesTest, ExistsAnswersTrueForAMissingName) {
  EXPECT_EQ(Exists("Existing"), "");
  EXPECT_EQ(Exists("existing"), "");
  EXPECT_EQ(Exists("Cars"), "true");
  EXPECT_EQ(Exists(""), "true");
  EXPECT_EQ(Run(&DSNexists, {}), "true");
  // The user file appears only after earlier lookups in the same process, so this also shows that
  // a later change to it is seen.
  ASSERT_TRUE(fs::WriteFileAtomic(temp_->Path("user.ini"), "[Mine]\nDriver = SQLite3\n"));
  EXPECT_EQ(Exists("Mine"), "");
}

TEST_F(DataSourcesTest, CreatesSystemOrUserDataSources) {
  EXPECT_EQ(Create("SQLite3", "1", "DSN=Cars;Database=/data/cars.db;NoCreat=1;"), "ok");
  EXPECT_NE(System().find("[Cars]"), std::string::npos);
  EXPECT_NE(System().find("Database"), std::string::npos);
  EXPECT_NE(System().find("[Existing]"), std::string::npos);
  EXPECT_EQ(User().find("[Cars]"), std::string::npos);
  EXPECT_EQ(Exists("Cars"), "");

  // Only the exact text "1" selects the system file, so "01" is not taken as the number one. The
  // names become User01, User2 and User, and searching with the closing bracket keeps [User] from
  // matching [User01].
  for (const char* kind : {"01", "2", ""}) {
    SCOPED_TRACE(kind);
    std::string name = std::string("User") + kind;
    EXPECT_EQ(Create("SQLite3", kind, "DSN=" + name + "; Database = /u.db"), "ok");
    EXPECT_NE(User().find("[" + name + "]"), std::string::npos);
    EXPECT_EQ(System().find("[" + name + "]"), std::string::npos);
    EXPECT_EQ(Exists(name), "");
  }
}

TEST_F(DataSourcesTest, ReplacesAnExistingDataSourceWhole) {
  ASSERT_EQ(Create("SQLite3", "1", "DSN=Cars;Database=/a.db;NoCreat=1"), "ok");
  // The driver is given in lower case, yet the section must say SQLite3, because InstalledDriver
  // returns the spelling of odbcinst.ini.
  ASSERT_EQ(Create("sqlite3", "1", "DSN=Cars;Database=/b.db"), "ok");
  const std::string system = System();
  EXPECT_EQ(system.find("/a.db"), std::string::npos);
  EXPECT_EQ(system.find("NoCreat"), std::string::npos);
  EXPECT_NE(system.find("/b.db"), std::string::npos);
  EXPECT_NE(system.find("SQLite3"), std::string::npos);
  // The first and last occurrence coincide, so the old section is gone and not merely followed by
  // a newer one.
  EXPECT_EQ(system.find("[Cars]"), system.rfind("[Cars]"));
}

TEST_F(DataSourcesTest, RefusedRequestsWriteNothing) {
  // The rows follow the steps of CreateDSN. The first three name no installed driver; a library
  // path is refused even though odbcinst.ini lists it, since only section names are compared. The
  // next three give no data-source name and two more set the driver, which DataSourceName refuses.
  // Then come lines that DataSourcePairs cannot accept, and last the well-formed pairs whose key
  // AllowedAttribute rejects for that driver.
  struct Row {
    const char* driver;
    const char* line;
  } rows[] = {
      {"NoSuchDriver", "DSN=Cars"},
      {"/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so", "DSN=Cars"},
      {"", "DSN=Cars"},
      {"SQLite3", "Database=/x.db"},
      {"SQLite3", "DSN="},
      {"SQLite3", ""},
      {"SQLite3", "DSN=Cars;Driver=/tmp/evil.so"},
      {"SQLite3", "DSN=Cars;driver=SQLite3"},
      {"SQLite3", "DSN=Cars;Database"},
      {"SQLite3", "DSN=Cars;=x"},
      {"SQLite3", "DSN=Ca[rs"},
      {"SQLite3", "DSN=Cars]"},
      {"SQLite3", "DSN=Cars;Database=/x.db\n[Other]"},
      {"SQLite3", "DSN=Cars;Data\rbase=/x.db"},
      // Keys that load code or files, and keys the driver does not document.
      {"SQLite3", "DSN=Cars;Database=/x.db;LoadExt=/srv/web/graphics/evil.so"},
      {"SQLite3", "DSN=Cars;Database=/x.db; loadext = /srv/web/graphics/evil.so"},
      {"SQLite3", "DSN=Cars;Database=/x.db;LOADEXT=/srv/web/graphics/evil.so"},
      {"SQLite3", "DSN=Cars;Database=/x.db;Load Ext=/srv/web/graphics/evil.so"},
      {"SQLite3", "DSN=Cars;Database=/x.db;TraceFile=/tmp/t"},
      {"SQLite3", "DSN=Cars;Database=/x.db;Trace=Yes"},
      {"SQLite3", "DSN=Cars;Database=/x.db;Setup=/tmp/evil.so"},
      {"SQLite3", "DSN=Cars;Database=/x.db;Servername=db"},
      {"PostgreSQL", "DSN=Cars;Servername=db;ConnSettings=DROP TABLE x"},
      {"PostgreSQL", "DSN=Cars;Servername=db;Pqopt={sslcert=/etc/shadow}"},
      {"PostgreSQL", "DSN=Cars;Servername=db;CommLog=1"},
  };
  const std::string system = System();
  // Each row is tried against both lists, so a refusal is shown to leave the system file unchanged
  // and the user file unwritten.
  for (const Row& row : rows) {
    EXPECT_EQ(Create(row.driver, "1", row.line), "ERROR1413") << row.driver << " " << row.line;
    EXPECT_EQ(Create(row.driver, "", row.line), "ERROR1413") << row.driver << " " << row.line;
  }
  EXPECT_EQ(System(), system);
  EXPECT_EQ(User(), "");
  EXPECT_EQ(Exists("Cars"), "true");
}

// What a data source may carry depends on its driver; the names are written as the driver
// documents them, and a refused key refuses the whole line, also for a name that exists.
TEST_F(DataSourcesTest, WritesOnlyTheKeysItsDriverAllows) {
  // Keys match in any case but are written in the spelling of the driver's list, so TIMEOUT
  // becomes Timeout. The pairs keep the order of the line, after the Driver entry.
  ASSERT_EQ(Create("SQLite3", "1", "DSN=Cars;database=/a.db;TIMEOUT=5000;stepapi=1"), "ok");
  EXPECT_NE(System().find("[Cars]\nDriver = SQLite3\nDatabase = /a.db\nTimeout = 5000\n"
                          "StepAPI = 1\n"),
            std::string::npos)
      << System();
  ASSERT_EQ(
      Create("PostgreSQL", "1", "DSN=Shop;Servername=db;port=5432;Database=shop;UseDeclareFetch=1"),
      "ok");
  EXPECT_NE(System().find("[Shop]\nDriver = PostgreSQL\nServername = db\nPort = 5432\n"
                          "Database = shop\nUseDeclareFetch = 1\n"),
            std::string::npos)
      << System();
  // Timeout, accepted above for SQLite3, is what refuses this line: the next one passes with
  // Database and Description.
  EXPECT_EQ(Create("Other", "1", "DSN=O;Database=x;Timeout=5"), "ERROR1413");
  EXPECT_EQ(Create("Other", "1", "DSN=O;Database=x;Description=a"), "ok");

  const std::string before = System();
  // These names already exist, so a refusal must also leave the old section alone. In the first
  // line Database is allowed and LoadExt is not; SectionEntries then returns nothing at all, and
  // /a.db stays.
  for (const char* line :
       {"DSN=Cars;Database=/b.db;LoadExt=/tmp/evil.so", "DSN=Existing;LoadExt=/tmp/evil.so",
        "DSN=existing;Database=/x.db;Driver=x"}) {
    EXPECT_EQ(Create("SQLite3", "1", line), "ERROR1413") << line;
  }
  EXPECT_EQ(System(), before);
}

// A missing file is made readable by its owner and group only; an existing one keeps its mode.
TEST_F(DataSourcesTest, FileModes) {
  ASSERT_EQ(Create("SQLite3", "", "DSN=Mine;Database=/m.db"), "ok");
  struct stat info {};
  ASSERT_EQ(::stat(temp_->Path("user.ini").c_str(), &info), 0);
  // The mask drops the file-type bits that st_mode also carries.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // 0604 differs from the 0640 given to new files, so the check below can tell a kept mode from a
  // default one.
  ASSERT_EQ(::chmod(temp_->Path("odbc.ini").c_str(), 0604), 0);
  ASSERT_EQ(Create("SQLite3", "1", "DSN=Cars;Database=/c.db"), "ok");
  ASSERT_EQ(::stat(temp_->Path("odbc.ini").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0604u);
  EXPECT_NE(System().find("[Existing]"), std::string::npos);
}

TEST_F(DataSourcesTest, SplitsTheAttributeLine) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  // The empty and the blank piece are skipped, and only the first '=' splits, so the value keeps
  // its own: "/a=b.db".
  EXPECT_EQ(DataSourcePairs("DSN=Cars;;Database = /a=b.db ; "),
            (Pairs{{"DSN", "Cars"}, {"Database", "/a=b.db"}}));
  // An empty line is a valid list of no pairs, not a failure; CreateDSN refuses it later for want
  // of a name.
  EXPECT_EQ(DataSourcePairs(""), Pairs{});
  EXPECT_FALSE(DataSourcePairs("DSN=Cars;x"));
  // The explicit length of 9 carries the NUL into the string. Without it the text would end at
  // "DSN=Ca", which is a valid pair.
  EXPECT_FALSE(DataSourcePairs(std::string("DSN=Ca\0rs", 9)));
}

}  // namespace
}  // namespace zelto
