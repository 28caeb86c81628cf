// Search preparation and the template search inside one process, against the cars table on
// SQLite and PostgreSQL: the message pages, the key restriction (honest and hostile keys and key
// columns), link columns that the project does not hold, and the template statuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cgi/server_request.h"
#include "engine/request/search_preparation.h"
#include "engine/search_engine.h"
#include "model/column_names.h"
#include "model/project_loader.h"
#include "model/project_writer.h"
#include "model/zelto_doc.h"
#include "platform/file_system.h"
#include "tests/db/db_test.h"
#include "tests/search/search_world.h"

namespace zelto::testing {
namespace {

using dbtest::Driver;

// One prefix for the whole suite, so its tests share one table and project per driver.
const CarsWorld& WorldFor(Driver driver) { return CarsWorldFor(driver, "tcars"); }

// Runs the search code inside the test process, so the configuration path must be in the
// environment before a search starts. The world is shared between tests: a test that needs a
// different project writes it under another name.
class TemplateSearchTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    setenv("ZELTO_CONFIG", ConfigPath().c_str(), 1);
    world_ = &WorldFor(driver());
    if (!world_->ready) GTEST_SKIP() << world_->why;
  }
  // The engine's quoting of a name on this database.
  std::string Quoted(CServerRequest& request, const char* name) {
    // Needs a request whose engine is already set, so call it only after a search has been run or
    // prepared.
    return request.engine->QuoteIdentifier(name);
  }
  const CarsWorld* world_ = nullptr;
};

// Each case runs a template search with one key and looks at the SQL that was built. A key in
// literal form on a project column must appear in the WHERE clause; a refused key does not fail
// the search but leaves it unrestricted, so the row limit of 40 shows. The repeated call reports
// kTemplateReady even where the first found no rows.
TEST_P(TemplateSearchTest, KeyRestrictionTable) {
  struct Case {
    const char* label;
    const char* keyColumn;
    const char* key;
    bool keyUsed;
    int status;
    int rows;
  } cases[] = {
      {"control: number key", "ID", "17", true, kTemplateReady, 1},
      {"key column in other case", "id", "17", true, kTemplateReady, 1},
      {"no such key", "ID", "99999", true, kTemplateNoRows, 0},
      {"text key", "Make", "'Opel'", true, kTemplateReady, 40},
      {"text key with a doubled quote", "Make", "'O''Brien'", true, kTemplateNoRows, 0},
      {"key with more SQL", "ID", "17 OR 1=1", false, kTemplateReady, 40},
      {"key with a statement", "ID", "17; DROP TABLE cars", false, kTemplateReady, 40},
      {"text key breaking out", "Make", "'x' OR 'a'='a'", false, kTemplateReady, 40},
      {"key column with SQL", "ID=ID OR 1", "1", false, kTemplateReady, 40},
      {"key column not in the project", "Colour", "1", false, kTemplateReady, 40},
  };
  for (const Case& c : cases) {
    // A finished search is answered again without a new run, so each case needs its own request
    // and search.
    CServerRequest request;
    TemplateSearch search;
    search.projectName = world_->project;
    search.keyColumn = c.keyColumn;
    search.keyValue = c.key;
    EXPECT_EQ(RunTemplateSearch(request, search), c.status) << c.label;
    ASSERT_TRUE(request.engine) << c.label;
    const std::string& statement = request.engine->statement();
    std::string column = c.keyColumn;
    if (c.keyUsed) {
      // The column is matched without regard to case, but the statement carries the project's
      // spelling: id becomes ID.
      std::string spelled = column == "id" ? "ID" : column;
      EXPECT_NE(
          statement.find(" WHERE " + Quoted(request, spelled.c_str()) + "=" + std::string(c.key)),
          std::string::npos)
          << c.label << ": " << statement;
    } else {
      EXPECT_EQ(statement.find(" WHERE "), std::string::npos) << c.label << ": " << statement;
    }
    EXPECT_EQ(search.rankedCount, c.rows) << c.label;
    // rowsToShow is the row limit and not the number found: the control case ranks 1 row and still
    // has 40 here.
    if (c.status == kTemplateReady) {
      EXPECT_EQ(search.rowsToShow, 40) << c.label;
    }
    // A second call answers from the finished search.
    EXPECT_EQ(RunTemplateSearch(request, search), kTemplateReady) << c.label;
  }
  // An empty result means the statement ran, so the table still exists after the keys that carry
  // SQL. The count itself is not compared.
  EXPECT_EQ(dbtest::ExecuteSql(world_->source, {"SELECT COUNT(*) FROM " + world_->table}), "");
}

// Link columns are resolved to positions in the search result. Those the project holds reuse its
// columns, whatever their case; Mileage, taken out of the project but still in the table, must be
// fetched as an extra column behind them.
TEST_P(TemplateSearchTest, LinkColumnOutsideTheProjectIsSelectedAfterIt) {
  LoadedProject loaded;
  ASSERT_EQ(LoadProject(loaded, ProjectDirectoryPath(), world_->project), kProjectLoaded);
  // These indexes count from the rank column at 0 and are used before Mileage is erased;
  // afterwards Make moves from 4 to 3, while Price stays at 2.
  CZeltoColumn& make = loaded.project->column(4);
  make.linkKind = kLinkAddressValue;
  make.linkColumnName = "Rating";  // a project column
  CZeltoColumn& price = loaded.project->column(2);
  price.linkKind = kLinkDetail;
  price.linkColumnName = "Mileage";
  CZeltoColumn& rank = loaded.project->column(0);
  rank.linkKind = kLinkValue;
  rank.linkColumnName = "PRICE";  // in the table, and a project column
  loaded.project->column(1).linkKind = kLinkValue;
  loaded.project->column(1).linkColumnName = "RATING";
  // A separate project name keeps the shared project file unchanged for the other tests.
  const std::string name = world_->project + "_links";
  // Mileage stays in the table but leaves the project, so it must come as an extra column.
  loaded.project->grid.columns.erase(loaded.project->grid.columns.begin() + 3);
  ASSERT_TRUE(fs::WriteFileAtomic(ProjectDirectoryPath() + "/" + name + ".zlt",
                                  ProjectFileBytes(*loaded.project)));

  CServerRequest request;
  request.parameters.emplace("PROJECT", CFormValue(name));
  request.parameters.emplace("PRICE", CFormValue("20000"));
  ASSERT_TRUE(PrepareSearch(request)) << request.lastMessage;
  // Four links are set, but Rating, PRICE and RATING name project columns, so only Mileage is
  // added.
  EXPECT_EQ(request.extraColumns.size(), 1u);
  EXPECT_EQ(request.engine->searchColumnCount(), 5);  // ID Price Make Rating + Mileage
  EXPECT_EQ(ColumnResultIndex(request, "mileage"), 4);
  // Result positions leave out the rank column: ID 0, Price 1, Make 2, Rating 3, then Mileage 4.
  // Hence Price's link gives 4, the rank's link to PRICE gives 1 and ID's link to RATING gives 3.
  EXPECT_EQ(request.project->column(2).linkColumnIndex, 4);
  EXPECT_EQ(request.project->column(0).linkColumnIndex, 1);
  EXPECT_EQ(request.project->column(1).linkColumnIndex, 3);
  SearchResult result = request.engine->RunSearch();
  ASSERT_TRUE(result.ok);
  EXPECT_NE(request.engine->statement().find(",Mileage FROM "), std::string::npos)
      << request.engine->statement();
  // The row is selected first, then its text is read by result position; 4 is the extra column.
  ASSERT_TRUE(request.engine->GoToRow(0).ok);
  ColumnText mileage = request.engine->GetColumnText(0, 4);
  EXPECT_TRUE(mileage.ok);
}

// Three failures at successive stages: no project name, a project that cannot be read, and a
// readable project whose database cannot be opened. Each block has its own request so that no
// status carries over.
TEST_P(TemplateSearchTest, StatusesOfFailures) {
  {
    CServerRequest request;
    TemplateSearch search;
    EXPECT_EQ(RunTemplateSearch(request, search), kTemplateNoProject);
  }
  {
    CServerRequest request;
    TemplateSearch search;
    search.projectName = "<nosuch>";
    EXPECT_EQ(RunTemplateSearch(request, search), kTemplateProjectUnreadable);
    // The project name comes back HTML-escaped in the message.
    EXPECT_EQ(search.message, "&lt;nosuch&gt;");
    EXPECT_EQ(RunTemplateSearch(request, search), kTemplateProjectUnreadable) << "kept";
  }
  {
    // The database path lies in a folder that is not created here, and NoCreat tells the driver
    // not to make the file, so connecting fails. This source is SQLite in the runs for the other
    // drivers too.
    dbtest::WriteDataSource(
        "zelto_refusing_t", "SQLite3",
        {{"Database", dbtest::ScratchDir() + "/missing/t.db"}, {"NoCreat", "1"}});
    WriteCarsProject("refusing_t", {"zelto_refusing_t", "", ""}, "cars");
    CServerRequest request;
    TemplateSearch search;
    search.projectName = "refusing_t";
    EXPECT_EQ(RunTemplateSearch(request, search), kTemplateNoDatabase);
    // rfind with position 0 tests for a prefix, which leaves the driver's own error text after it
    // open.
    EXPECT_EQ(search.message.rfind("DSN: zelto_refusing_t, Table: cars, Engine Error: 6, "
                                   "Driver Error: ",
                                   0),
              0u)
        << search.message;
  }
}

TEST_P(TemplateSearchTest, PreparationWritesMessagePagesAndHeaderSwitch) {
  struct Case {
    const char* hdr;
    // The leading digits are taken as the number: 12abc gives 12, and text without leading digits
    // gives 0.
    int expected;
  } cases[] = {{"3", 3}, {"ZltHdr2", 0}, {"12abc", 12}};
  for (const Case& c : cases) {
    CServerRequest request;
    request.parameters.emplace("ZLTHDR2", CFormValue(c.hdr));
    request.parameters.emplace("PROJECT", CFormValue(world_->project));
    EXPECT_TRUE(PrepareSearch(request));
    EXPECT_EQ(request.headerSwitch, c.expected) << c.hdr;
    // The rank column is not counted: the project has six columns and five are shown.
    EXPECT_EQ(request.shownColumnCount, 5);
  }
  CServerRequest request;
  request.parameters.emplace("PROJECT", CFormValue("<i>"));
  EXPECT_FALSE(PrepareSearch(request));
  // On failure pageText holds a complete page, while lastMessage holds just the sentence; the name
  // is escaped in both.
  EXPECT_EQ(request.pageText,
            "<html><head>\n<title>Zelto</title>\n</head>\n<body>\n<BR><B>Zelto</B><BR>"
            "Error reading project file &lt;i&gt;.\n</body>\n</html>\n\n");
  EXPECT_EQ(request.lastMessage, "Error reading project file &lt;i&gt;.");
}

// TEST_P bodies run only through this instantiation, once for each driver in AllDrivers().
INSTANTIATE_TEST_SUITE_P(Drivers, TemplateSearchTest, dbtest::AllDrivers(), dbtest::DriverTestName);

}  // namespace
}  // namespace zelto::testing
