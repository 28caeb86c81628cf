// The Table command over a real table on each driver: a project file in a configured project
// directory, a request with a target, and the page and cookie that come back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cgi/request_intake.h"
#include "cgi/server_request.h"
#include "engine/sql_types.h"
#include "model/column_names.h"
#include "model/project_fixtures.h"
#include "model/project_writer.h"
#include "pages/results_table.h"
#include "platform/environment.h"
#include "platform/file_system.h"
#include "tests/db/db_test.h"

namespace zelto {
namespace {

// Builds a column whose target kind follows its type: numbers are scored by closeness to the
// target, texts are looked up. The type is compared as a std::string because comparing two
// character pointers would compare addresses.
std::shared_ptr<CZeltoColumn> Column(const char* name, const char* type, int sqlType) {
  return testing::TestColumn(
      {.name = name,
       .dataTypeName = type,
       .sqlType = sqlType,
       .targetKindName = type == std::string("NUMERIC") ? "Target is Best" : "STRING LOOKUP",
       .formatName = "Fixed",
       .precision = 0,
       .importance = 8,
       .exponent = 1.0,
       .nullScore = 0,
       .displayFlags = 7});
}

// Runs the command from end to end. SetUp creates a three-row table, describes it in a project,
// writes that project to a file and points the configuration at its directory; Run then sends a
// parameter string through TableCommand. Each test runs once per database driver.
class TableCommandTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    // A fatal assertion inside a helper only leaves that helper. The wrapper makes SetUp stop as
    // well, so no test goes on without its database.
    ASSERT_NO_FATAL_FAILURE(OpenDataSource("table_page"));
    const std::string table = dbtest::UniqueTableName("cars");
    ASSERT_NO_FATAL_FAILURE(Execute(
        {"CREATE TABLE " + table + " (ID INTEGER, MAKE VARCHAR(20), PRICE " +
             (sqlite() ? "DOUBLE" : "float8") + ")",
         "INSERT INTO " + table + " VALUES (1,'Opel',9000),(2,'Ford',12000),(3,'Fiat',20000)"}));

    CR7zeltoDoc project;
    // With this off, a request without targets gets the form and no rows, which the first-visit
    // test relies on.
    project.searchWithoutTargets = 0;
    project.pageTitle = "Cars";
    ReadFrom(project, table);
    project.grid.rowLimit = 10;
    // The rank column must come first. It has a heading but no database column, and it makes the
    // table three columns wide, as the notices' colspan expects.
    auto rank = std::make_shared<CZeltoColumn>();
    rank->heading = "Rank";
    rank->displayFlags = 7;
    project.grid.columns.push_back(rank);
    auto make = Column("MAKE", "TEXT", sqltype::kVarchar);
    // Read while the project is built, so a derived fixture has to set it before calling this
    // SetUp. Each bucket has equal bounds and one row, so it stands for exactly one stored make.
    if (makeHistogram_) {
      make->histogram = std::make_unique<CZHistogram>();
      for (const char* value : {"Opel", "Ford", "Fiat"}) {
        auto bucket = std::make_unique<CZBucket>();
        bucket->sqlType = sqltype::kVarchar;
        bucket->low = SCValue(std::string(value));
        bucket->high = SCValue(std::string(value));
        bucket->rowCount = 1;
        make->histogram->buckets.push_back(std::move(bucket));
      }
    }
    make->linkKind = kLinkDetail;
    make->linkColumnName = "ID";  // not a project column: selected as an extra column
    make->detailPageName = "car.htm";
    project.grid.columns.push_back(make);
    auto price = Column("PRICE", "NUMERIC", sqltype::kDouble);
    // The bounds match the smallest and largest price in the table.
    price->minimum.setNumber(9000);
    price->maximum.setNumber(20000);
    project.grid.columns.push_back(price);
    project.grades = testing::TestGrades({80, 50, 0});

    const std::string projects = dbtest::ScratchDir() + "/projects";
    ASSERT_TRUE(fs::CreateDirectories(projects));
    ASSERT_TRUE(fs::WriteFileAtomic(projects + "/cars.zlt", ProjectFileBytes(project)));
    config_ = dbtest::ScratchDir() + "/zelto.conf";
    ASSERT_NO_FATAL_FAILURE(dbtest::UseConfiguration(config_, projects));
  }

  // The caller owns the request so that it can look at extraHeader afterwards. It has to be a new
  // one for each run, because parameters and page text gather in it.
  std::string Run(const std::string& parameters, CServerRequest& request) {
    request.programName = "ZeltoSrv.exe";
    ParseParameters(parameters, request.parameters);
    TableCommand(request);
    return request.pageText;
  }

  std::string config_;
  bool makeHistogram_ = false;
};

// The same project with the stored makes in MAKE's histogram.
class TableCommandHistogramTest : public TableCommandTest {
 protected:
  // The flag is set first because the base SetUp reads it and writes the project file before it
  // returns.
  void SetUp() override {
    makeHistogram_ = true;
    TableCommandTest::SetUp();
  }
};

// Counts what a request asks of the outside world: openings of one file and host lookups.
class CountingEnvironment : public env::Environment {
 public:
  explicit CountingEnvironment(std::string path) : path_(std::move(path)) {}
  // Counts and then passes the call on, so the request still works with the real files. Only the
  // configured path counts; opening the project file does not.
  int Open(const std::string& path, int flags, unsigned mode) override {
    if (path == path_) ++opens;
    return Environment::Open(path, flags, mode);
  }
  std::optional<std::string> HostAddress(const std::string& name) override {
    ++lookups;
    return Environment::HostAddress(name);
  }
  int opens = 0;
  int lookups = 0;

 private:
  std::string path_;
};

TEST_P(TableCommandTest, ReadsTheConfigurationOnceAndResolvesTheServerOnce) {
  // Created after SetUp, so whatever the preparation opened is not in the counts.
  CountingEnvironment counting(config_);
  env::UseEnvironment use(counting);
  CServerRequest request;
  std::string page = Run("Project=cars&PRICE=9000", request);
  // Finding a result row proves that the search ran to its end, so a count of one cannot come from
  // a request that stopped early.
  EXPECT_NE(page.find("Opel"), std::string::npos) << page;
  EXPECT_EQ(counting.opens, 1);
  EXPECT_EQ(counting.lookups, 1);
}

TEST_P(TableCommandTest, FirstVisitShowsTheFormOnly) {
  CServerRequest request;
  std::string page = Run("Project=cars", request);
  EXPECT_NE(page.find("<INPUT NAME=\"PRICE\" size=\"9\" value=\"\">"), std::string::npos) << page;
  // The form is built from th cells, so the absence of any td means that no result row was
  // written.
  EXPECT_EQ(page.find("<td"), std::string::npos) << page;
  EXPECT_EQ(request.extraHeader, "");
}

// For a target of 12000 the prices lie 0, 3000 and 8000 away, which gives the order Ford, Opel,
// Fiat. The field Mine is unknown to the command and comes back under its upper-case name.
TEST_P(TableCommandTest, RankedRowsBestFirstWithCookie) {
  CServerRequest request;
  std::string page = Run("Project=cars&PRICE=12000&RI_PRICE=Very&Mine=%3Cb%3E", request);
  std::size_t ford = page.find(">Ford</A>");
  std::size_t opel = page.find(">Opel</A>");
  std::size_t fiat = page.find(">Fiat</A>");
  ASSERT_NE(ford, std::string::npos) << page;
  EXPECT_LT(ford, opel);
  EXPECT_LT(opel, fiat);
  // The best row: rank 100, grade 1, the price cell with its score.
  EXPECT_NE(page.find("\n<tr>\n<td><IMG SRC=\"/ZeltoIcons/grade1.gif\" BORDER=0> "
                      "<i><font size=-2> 100 </i></font> 1 </td>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<td align=right><IMG SRC=\"/ZeltoIcons/grade1.gif\" BORDER=0> "
                      "<i><font size=-2> 100 </i></font>12000</td>"),
            std::string::npos)
      << page;
  // The row-detail link with the unread field carried along, encoded; the field also travels in
  // the form's hidden fields, escaped.
  EXPECT_NE(page.find("<A HREF=\"ZeltoSrv.exe?RowDetail&Page=car.htm&Key=2&Project=cars"
                      "&KeyColumn=ID&MINE=%3cb%3e\">"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("<INPUT TYPE= \"hidden\" NAME = \"MINE\" VALUE = \"&lt;b&gt;\">"),
            std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos) << page;
  // The cookie lists the row keys in ranked order: 2 is Ford, 1 is Opel and 3 is Fiat.
  EXPECT_EQ(request.extraHeader, "Set-Cookie: ZeltoKeys=|2|1|3|; path=/; expires=\n");
}

TEST_P(TableCommandTest, PreparationFailureIsTheMessagePageAlone) {
  CServerRequest request;
  std::string page = Run("Project=nothing", request);
  EXPECT_NE(page.find("Error reading project file nothing."), std::string::npos) << page;
  EXPECT_EQ(page.find("<FORM"), std::string::npos);
}

// Targets that cannot be used as given are named above the results, in one element; usable
// targets leave the page without it.
TEST_P(TableCommandTest, NoticesNameTargetsThatWereNotUsed) {
  // Includes the opening of the element, so a match also proves that the expected notice is the
  // first one in it.
  const std::string kOpen = "<tr><td colspan=3><div class=\"zelto-notice\">";
  // A currency sign, thousands comma, sign, parentheses or the word min make a usable price. A
  // target that is left out gives no rows by itself, but another usable one still ranks them.
  // ZLTHDR2 is the form's own hidden field: sent without targets it asks for one, whereas a plain
  // first visit shows no notice.
  struct Case {
    const char* parameters;
    const char* notice;  // "" for none
    bool ranked;         // result rows follow
  } cases[] = {
      {"PRICE=9000", "", true},
      {"PRICE=%249%2C000", "", true},
      {"PRICE=-5", "", true},
      {"PRICE=.5", "", true},
      {"PRICE=(500)", "", true},
      {"PRICE=min", "", true},
      {"PRICE=cheap", "PRICE: \"cheap\" is not a number, so it was left out.", false},
      {"PRICE=about+9000", "PRICE: \"about 9000\" is not a number, so it was left out.", false},
      {"PRICE=%3Cb%3E", "PRICE: \"&lt;b&gt;\" is not a number, so it was left out.", false},
      {"PRICE=new&MAKE=Ford", "PRICE: \"new\" is not a number, so it was left out.", true},
      {"PRICE=9000&MAKE=Frod", "MAKE: no row has \"Frod\".", true},
      {"PRICE=9k", "PRICE: \"9k\" was read as 9: only the number at its start counts.", true},
      // Every row scores 0: the rows are shown, and the page says that none comes close.
      {"MAKE=Frod", "MAKE: no row has \"Frod\".<br>\nNo row comes close to the targets.", true},
      {"ZLTHDR2=ZltHdr2", "Enter at least one target to rank the rows.", false},
      {"ZLTHDR2=ZltHdr2&PRICE=x", "PRICE: \"x\" is not a number, so it was left out.", false},
  };
  for (const Case& c : cases) {
    CServerRequest request;
    std::string page = Run(std::string("Project=cars&") + c.parameters, request);
    SCOPED_TRACE(c.parameters);
    if (*c.notice == '\0') {
      EXPECT_EQ(page.find("zelto-notice"), std::string::npos) << page;
    } else {
      EXPECT_NE(page.find(kOpen + c.notice + "</div>\n</td></tr>\n"), std::string::npos) << page;
    }
    // Opel stands for the result rows in general. It appears even for MAKE=Ford, because targets
    // rank rows and do not filter them.
    EXPECT_EQ(page.find(">Opel</A>") != std::string::npos, c.ranked) << page;
  }
}

// The suggestion comes from the makes in the histogram; without one, the same misspelling is only
// reported. The link repeats the whole search with MAKE replaced, keeps PRICE and PROJECT, and
// writes its separators as &amp;.
TEST_P(TableCommandHistogramTest, MisspeltExactTargetOffersKnownValuesAsSearches) {
  CServerRequest request;
  std::string page = Run("Project=cars&MAKE=Frod&PRICE=9000", request);
  EXPECT_NE(page.find("<div class=\"zelto-notice\">MAKE: no row has \"Frod\". Did you mean "
                      "<a href=\"ZeltoSrv.exe?Table&amp;MAKE=Ford&amp;PRICE=9000&amp;"
                      "PROJECT=cars\">Ford</a>?</div>"),
            std::string::npos)
      << page;

  // A second request is needed because the first already holds a page and its parameters.
  // Lower-case "ford" matches the stored Ford, so no notice appears.
  CServerRequest known;
  page = Run("Project=cars&MAKE=ford&PRICE=9000", known);
  EXPECT_EQ(page.find("zelto-notice"), std::string::npos) << page;
}

INSTANTIATE_TEST_SUITE_P(Drivers, TableCommandTest, dbtest::AllDrivers(), dbtest::DriverTestName);
// The derived fixture is a suite of its own in GoogleTest and does not inherit the drivers of its
// base, so it has to be instantiated separately.
INSTANTIATE_TEST_SUITE_P(Drivers, TableCommandHistogramTest, dbtest::AllDrivers(),
                         dbtest::DriverTestName);

}  // namespace
}  // namespace zelto
