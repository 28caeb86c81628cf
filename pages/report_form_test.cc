// Report forms over real databases (SQLite and PostgreSQL): a project file and its forms in a
// project directory, rows read by their key as a bound parameter, every SQL type rendered, the
// navigation addresses, and every failure text.
#include "pages/report_form.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "cgi/request_intake.h"
#include "cgi/server_request.h"
#include "engine/sql_types.h"
#include "model/column_names.h"
#include "model/project_fixtures.h"
#include "model/project_writer.h"
#include "model/zelto_column.h"
#include "model/zelto_doc.h"
#include "pages/row_detail_command.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "tests/db/db_test.h"

namespace zelto {
namespace {

using dbtest::Driver;

std::shared_ptr<CZeltoColumn> Column(const std::string& name, const std::string& format = "",
                                     std::uint16_t precision = CZeltoColumn::kPrecisionNone) {
  return testing::TestColumn(
      {.name = name, .dataTypeName = "TEXT", .formatName = format, .precision = precision});
}

// The project directory of this process, with `file` written into it.
std::string ProjectDir() { return dbtest::ScratchDir() + "/report_projects"; }
void WriteProjectFile(const std::string& file, const std::string& bytes) {
  const std::string path = ProjectDir() + "/" + file;
  ASSERT_TRUE(fs::CreateDirectories(path.substr(0, path.rfind('/'))));
  ASSERT_TRUE(fs::WriteFileAtomic(path, bytes));
}

// Without a configured project directory no form is found, not even one relative to the working
// directory.
TEST(ReportFormPlainTest, AnEmptyProjectDirectoryHoldsNoForm) {
  WriteProjectFile("loose/car.htz", "a form");
  const std::string dir = ProjectDir() + "/loose";
  ASSERT_EQ(::chdir(dir.c_str()), 0);
  ReportForm report("ZeltoSrv.exe", "");
  EXPECT_EQ(report.Run("car", "1", ""), "File Open Error: car.htz\n");
  ReportForm control("ZeltoSrv.exe", dir);
  EXPECT_EQ(control.Run("car", "1", ""), "a form");
  ASSERT_EQ(::chdir("/"), 0);
}

class ReportFormTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenDataSource("report"));
    const bool pg = GetParam() == Driver::kPostgres;
    table_ = dbtest::UniqueTableName("cars");
    const std::string blob = pg ? "bytea" : "BLOB";
    const std::string photo = pg ? "decode('4749463839610100','hex')" : "x'4749463839610100'";
    ASSERT_EQ(
        dbtest::ExecuteSql(
            source_, {"CREATE TABLE " + table_ + " (id INTEGER, make VARCHAR(20), price " +
                          (pg ? "double precision" : "DOUBLE") +
                          ", miles INTEGER, seats SMALLINT, serial BIGINT, ratio NUMERIC(10,2), "
                          "weight REAL, notes TEXT, listed DATE, opens TIME, seen TIMESTAMP, "
                          "photo " +
                          blob + ", secret VARCHAR(10), code CHAR(4), flag " +
                          (pg ? "boolean" : "BIT") + ")",
                      "INSERT INTO " + table_ +
                          " VALUES (17, 'Opel', 9250, 123456, 5, 9000000000, 6.25, 1.5, 'first "
                          "owner', '2024-03-04', '12:34:56', '2024-03-04 12:34:56', " +
                          photo + ", 's1', 'ab', " + (pg ? "true" : "1") + ")",
                      "INSERT INTO " + table_ +
                          " VALUES (23, 'Ford', 12000.4, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                          "NULL, NULL, NULL, 's2', NULL, NULL)",
                      "INSERT INTO " + table_ +
                          " VALUES (5, 'it''s', 0.75, 0, 2, -1, -0.5, 0, '', '1999-12-31', "
                          "'00:00:01', '1999-12-31 23:59:59', NULL, 's3', 'abcd', " +
                          (pg ? "false" : "0") + ")"}),
        "");

    CR7zeltoDoc project;
    ReadFrom(project, table_);
    project.grid.columns.push_back(std::make_shared<CZeltoColumn>());  // the rank column
    project.grid.columns.push_back(Column("ID"));
    auto make = Column("Make");
    make->linkKind = kLinkDetail;
    make->linkColumnName = "Id";
    make->detailPageName = "car.htz";
    project.grid.columns.push_back(make);
    project.grid.columns.push_back(Column("Price", "Currency", 0));
    project.grid.columns.push_back(Column("Miles", "Standard", 0));
    project.grid.columns.push_back(Column("Seats"));
    project.grid.columns.push_back(Column("Serial"));
    project.grid.columns.push_back(Column("Ratio", "Percent", 1));
    project.grid.columns.push_back(Column("Weight", "Fixed", 3));
    project.grid.columns.push_back(Column("Notes"));
    project.grid.columns.push_back(Column("Listed", "Date"));
    project.grid.columns.push_back(Column("Opens", "Time"));
    project.grid.columns.push_back(Column("Seen"));
    project.grid.columns.push_back(Column("Photo"));
    project_ = pg ? "shop_pg" : "shop_sqlite";
    WriteProjectFile(project_ + "/" + project_ + ".zlt", ProjectFileBytes(project));
    // The same project without row-detail links.
    project.column(2).linkKind = kLinkNone;
    WriteProjectFile(project_ + "/nolinks.zlt", ProjectFileBytes(project));
  }

  // The page of form text `form` (written as car.htz beside the project) for `key`.
  std::string Page(const std::string& form, const std::string& key,
                   const std::string& keyColumn = "Id", const std::string& cookie = "") {
    WriteProjectFile(project_ + "/car.htz", form);
    ReportForm report("ZeltoSrv.exe", ProjectDir());
    report.SetRequestProject(project_ + "/" + project_);
    report.SetRequestKeyColumn(keyColumn);
    return report.Run("car", key, cookie);
  }

  std::string table_;
  std::string project_;
};

TEST_P(ReportFormTest, EverySqlTypeIsRenderedByItsType) {
  const std::string form =
      "{ZELTO Column=ID}|{ZELTO Column=make}|{ZELTO Column=Price}|{ZELTO Column=Miles}|"
      "{ZELTO Column=Seats}|{ZELTO Column=Serial}|{ZELTO Column=Ratio}|{ZELTO Column=Weight}|"
      "{ZELTO Column=Notes}|{ZELTO Column=Listed}|{ZELTO Column=Opens}|{ZELTO Column=Seen}|"
      "{ZELTO Column=Listed FORMAT=\"Date & Time\"}|{ZELTO Column=Price FORMAT=Fixed "
      "Precision=1}|{ZELTO Column=Secret}|{ZELTO Column=Nowhere}|[{ZELTO Column=Code}]|"
      "{ZELTO Column=Flag}";
  // CHAR values come as the driver gives them: PostgreSQL pads them to their size.
  const std::string ab = GetParam() == Driver::kPostgres ? "ab  " : "ab";
  EXPECT_EQ(Page(form, "17"),
            "17|Opel|$9,250|123,456|5|9000000000|625.0%|1.500|first owner|03/04/24|12:34:56|"
            "03/04/24 12:34:56|03/04/24 |9250.0|s1|<<Zelto Column Not Found>>|[" +
                ab + "]|1")
      << "secret is no project column but a column of the row";
  // NULL values are empty.
  EXPECT_EQ(Page(form, "23"),
            "23|Ford|$12,000|||||||||||12000.4|s2|<<Zelto Column Not Found>>|[]|");
  EXPECT_EQ(Page(form, "5"),
            "5|it's|$1|0|2|-1|-50.0%|0.000||12/31/99|00:00:01|12/31/99 23:59:59|12/31/99 |0.8|s3|"
            "<<Zelto Column Not Found>>|[abcd]|0");
}

TEST_P(ReportFormTest, KeyWithAnApostropheReadsExactlyItsRow) {
  EXPECT_EQ(Page("{ZELTO Column=Id}:{ZELTO Column=Make}", "it's", "MAKE"), "5:it's");
  EXPECT_EQ(Page("{ZELTO Column=Id}", "x' OR '1'='1", "Make"), "<! ERROR: Open Project failure !>");
  // A key that is no number finds no row in a numeric key column, and runs nothing.
  EXPECT_EQ(Page("{ZELTO Column=Id}", "17 OR 1=1"), "<! ERROR: Open Project failure !>");
  EXPECT_EQ(Page("{ZELTO Column=Id}", "99"), "<! ERROR: Open Project failure !>");
}

TEST_P(ReportFormTest, OpenFailuresWriteTheirCommentInEveryColumnTag) {
  // A key column that is a column of the table but not of the project.
  EXPECT_EQ(Page("{ZELTO Column=Id}|{ZELTO Column=Make}|{ZELTO NEXT}", "s1", "secret"),
            "<! ERROR: Open Project failure !>|<! ERROR: Open Project failure !>|"
            "ZeltoSrv.exe?RowDetail&Page=car.htz&Key=s1&Project=" +
                project_ + "/" + project_ + "&KeyColumn=secret");
  EXPECT_EQ(Page("{ZELTO Column=Id}", "17", "NoSuchColumn"), "<! ERROR: Open Project failure !>");
  // Without a key column the project's first row-detail link column is the key column.
  EXPECT_EQ(Page("{ZELTO Column=Make}", "23", ""), "Ford");
  EXPECT_EQ(Page("{ZELTO Project nolinks}{ZELTO Column=Make}", "23", ""),
            "<! ERROR: Key Column Name is required !>");
  EXPECT_EQ(Page("{ZELTO Project \"\" KeyColumn Id}{ZELTO Column=Make}", "23"),
            "<! ERROR: Project Name is required !>");
  EXPECT_EQ(Page("{ZELTO Project missing KeyColumn Id}{ZELTO Column=Make}", "23"),
            "<! ERROR: Open Project failure !>");
}

// A row that cannot be read is looked for once, not once per column tag: a locked or unreachable
// database holds the page one time-out. The project file is read once for the three tags.
TEST_P(ReportFormTest, AFailedOpenIsNotTriedAgain) {
  for (const char* key : {"99", "17"}) {  // no such row; a row whose key column is not the key
    SCOPED_TRACE(key);
    env::FaultyEnvironment counting;
    std::string page;
    {
      env::UseEnvironment use(counting);
      page = Page("{ZELTO Column=Id}|{ZELTO Column=Make}|{ZELTO Column=Price}", key,
                  key == std::string("99") ? "Id" : "NoSuchColumn");
    }
    EXPECT_EQ(page,
              "<! ERROR: Open Project failure !>|<! ERROR: Open Project failure !>|"
              "<! ERROR: Open Project failure !>");
    EXPECT_EQ(counting.Calls(env::Operation::kOpen), 2) << "the form and the project, once each";
  }
}

TEST_P(ReportFormTest, ProjectTagOpensItsOwnProjectAndKeyColumn) {
  // The project is looked for beside the form first; the names stand as the form writes them.
  EXPECT_EQ(
      Page("{ZELTO Project \"" + project_ +
               "\" KeyColumn Make}{ZELTO Column=Id} "
               "{ZELTO NEXT}",
           "it's", "Id", "ZeltoKeys=|Ford|it's|Opel|"),
      "5 ZeltoSrv.exe?RowDetail&Page=car.htz&Key=Opel&Project=" + project_ + "&KeyColumn=Make");
  EXPECT_EQ(Page("{ZELTO Project " + project_ + " Make}", "17"), std::string(kKeyColumnRequired));
}

TEST_P(ReportFormTest, BinaryColumnsBecomeImageLinksOfTheBinaryCommand) {
  EXPECT_EQ(Page("{ZELTO Column=Photo}", "17"),
            "<img src='ZeltoSrv.exe?Binary&Project=" + project_ + "/" + project_ +
                "&BinaryColumn=Photo&KeyColumn=Id&Key=17'>");
  // The attributes follow the address after a space; ALTSRC goes into the address. A NULL
  // picture gets its link too (the Binary command answers with the fallback picture).
  EXPECT_EQ(Page("{ZELTO Column=photo WIDTH=120 ALTSRC=/Cars/none.gif border=0}", "23"),
            "<img src='ZeltoSrv.exe?Binary&Project=" + project_ + "/" + project_ +
                "&BinaryColumn=photo&KeyColumn=Id&Key=23&ALTSRC=/Cars/none.gif'  WIDTH=120 "
                "border=0>");
  // WIDTH pads a shorter value with WIDTH spaces.
  EXPECT_EQ(Page("[{ZELTO Column=Make WIDTH=6}]", "17"), "[Opel      ]");
  EXPECT_EQ(Page("[{ZELTO Column=Make WIDTH=4}]", "17"), "[Opel]");
}

TEST_P(ReportFormTest, TextAroundTheTagsIsCopiedWithoutLineFeeds) {
  EXPECT_EQ(Page("<p>\r\n{ZELTO_Column=Price}\r\n{Other} {zelto Column=Make}\n</p>\n", "17"),
            "<p>\r$9,250\r{Other} Opel</p>");
  // Escapes of HTML editors inside braces are undone before the tags are read.
  EXPECT_EQ(Page("&quot;{ZELTO%20Column=&quot;Make&quot;}", "17"), "&quot;Opel");
  // Tags without a keyword give nothing; "{ZELTO}" is no tag (its first word is "ZELTO}").
  EXPECT_EQ(Page("a{ZELTO Other}b{ZELTO}c{Zelto_}d", "17"), "ab{ZELTO}cd");
  // A tag without its closing brace runs to the end of the text.
  EXPECT_EQ(Page("x{ZELTO Column=Make", "17"), "xOpel");
}

INSTANTIATE_TEST_SUITE_P(Drivers, ReportFormTest, dbtest::AllDrivers(), dbtest::DriverTestName);

// Navigation and the form's file need no database.
class ReportFormFileTest : public ::testing::Test {
 protected:
  std::string Run(const std::string& page, const std::string& key, const std::string& cookie,
                  const std::string& project = "nav/nav", const std::string& keyColumn = "Id") {
    ReportForm report("ZeltoSrv.exe", ProjectDir());
    report.SetRequestProject(project);
    report.SetRequestKeyColumn(keyColumn);
    return report.Run(page, key, cookie);
  }
  static constexpr const char* kLinks = "{ZELTO FIRST} {ZELTO PREVIOUS} {ZELTO NEXT} {ZELTO LAST}";
};

std::string Address(const std::string& key) {
  return "ZeltoSrv.exe?RowDetail&Page=nav.htz&Key=" + key + "&Project=nav/nav&KeyColumn=Id";
}

TEST_F(ReportFormFileTest, NavigationFollowsTheKeysCookie) {
  WriteProjectFile("nav/nav.htz", kLinks);
  const std::string cookie = "Lang=e; ZeltoKeys=|17|23|5|; Other=1";
  auto links = [](const char* first, const char* previous, const char* next, const char* last) {
    return Address(first) + " " + Address(previous) + " " + Address(next) + " " + Address(last);
  };
  EXPECT_EQ(Run("nav", "17", cookie), links("17", "17", "23", "5"));
  EXPECT_EQ(Run("nav", "23", cookie), links("17", "17", "5", "5"));
  EXPECT_EQ(Run("nav", "5", cookie), links("17", "23", "5", "5"));
  EXPECT_EQ(Run("nav", "3", cookie), links("17", "3", "3", "5"));
  EXPECT_EQ(Run("nav", "23", ""), links("23", "23", "23", "23"));
}

TEST_F(ReportFormFileTest, RequestValuesInAddressesAreEscaped) {
  WriteProjectFile("nav/nav.htz", "{ZELTO NEXT}");
  WriteProjectFile("x.htz", "{ZELTO NEXT}");
  EXPECT_EQ(Run("x", "a b&\"<'>", "", "<b>\"x", "k\"'"),
            "ZeltoSrv.exe?RowDetail&Page=x.htz&Key=a+b%26%22%3c%27%3e&Project=&lt;b&gt;&quot;x"
            "&KeyColumn=k&quot;&#39;");
  EXPECT_EQ(Run("nav", "1", "ZeltoKeys=|1|\"><script>|"), Address("%22%3e%3cscript%3e"));
}

TEST_F(ReportFormFileTest, FormIsFoundBesideTheProjectOrByItsOwnDirectory) {
  WriteProjectFile("nav/nav.htz", "beside");
  WriteProjectFile("other/nav.htz", "own directory");
  WriteProjectFile("nav.htz", "top");
  EXPECT_EQ(Run("nav", "1", ""), "beside");
  EXPECT_EQ(Run("nav.htz", "1", ""), "beside");
  EXPECT_EQ(Run("other/nav", "1", ""), "own directory");
  EXPECT_EQ(Run("nav", "1", "", "nav"), "top");
}

TEST_F(ReportFormFileTest, FormsOutsideTheProjectDirectoryAndProjectFilesAreNotOpened) {
  WriteProjectFile("nav/nav.zlt", "project bytes");
  const std::string dir = ProjectDir();
  struct Case {
    const char* page;
    const char* project;
    std::string path;
  };
  const Case cases[] = {
      {"missing", "nav/nav", dir + "\\nav\\missing.htz"},
      {"nav.zlt", "nav/nav", dir + "\\nav\\nav.zlt"},
      {"nav.ZLT", "nav/nav", dir + "\\nav\\nav.ZLT"},
      {"../nav/nav.htz", "nav/nav", dir + "\\../nav/nav.htz"},
      {"/etc/passwd", "nav/nav", dir + "/etc/passwd.htz"},
      {"C:\\boot.ini", "nav/nav", dir + "\\C:\\boot.ini"},
      {"passwd", "../../etc/x", dir + "\\../../etc\\passwd.htz"},
      {"<b>", "", dir + "\\&lt;b&gt;.htz"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.page, "1", "", c.project), "File Open Error: " + c.path + "\n") << c.page;
  }
  // Without a configured project directory no form is looked for (not even in the working one).
  WriteProjectFile("nav.htz", "top");
  ASSERT_TRUE(fs::FileExists(ProjectDir() + "/nav.htz"));
  char here[4096];
  ASSERT_NE(::getcwd(here, sizeof here), nullptr);
  ASSERT_EQ(::chdir("/"), 0);  // the form's path is relative to the working directory
  ReportForm report("ZeltoSrv.exe", "");
  const std::string page = report.Run(ProjectDir().substr(1) + "/nav.htz", "1", "");
  ASSERT_EQ(::chdir(here), 0);
  EXPECT_EQ(page, "File Open Error: " + ProjectDir().substr(1) + "/nav.htz\n");
}

TEST(RowDetailCommandTest, MissingOrEmptyPageAndKeyAnswerWithTheirMessage) {
  struct Case {
    const char* parameters;
    const char* message;
  };
  const Case cases[] = {
      {"Key=1", "Page field not found."},
      {"Page=&Key=1", "Report Form Name value not specified."},
      {"Page=car", "Key field not found."},
      {"Page=car&Key=", "Key field value not specified."},
  };
  for (const Case& c : cases) {
    CServerRequest request;
    request.programName = "ZeltoSrv.exe";
    ParseParameters(c.parameters, request.parameters);
    RowDetailCommand(request);
    EXPECT_EQ(request.lastMessage, c.message) << c.parameters;
    EXPECT_NE(request.pageText.find(c.message), std::string::npos);
  }
}

}  // namespace
}  // namespace zelto
