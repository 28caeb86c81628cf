// A visitor's way from the results to one car and through the result, answered by the built
// ZeltoSrv run as a web server runs it, on SQLite and on PostgreSQL: the results page's row-detail
// link with the keys cookie the page set, then the report form's NEXT, then its LAST, each
// showing the right car.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "model/column_names.h"
#include "model/project_loader.h"
#include "model/project_writer.h"
#include "model/zelto_column.h"
#include "platform/file_system.h"
#include "tests/db/db_test.h"
#include "tests/search/search_world.h"

namespace zelto::testing {
namespace {

using dbtest::Driver;

constexpr char kForm[] =
    "<h1>{ZELTO Column=ID}</h1>\n<p>{ZELTO Column=Make}|{ZELTO Column=Price}|"
    "{ZELTO Column=Mileage}</p>\n<a href=\"{ZELTO NEXT}\">Next</a>\n"
    "<a href=\"{ZELTO LAST}\">Last</a>\n";

class RowDetailE2eTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    const CarsWorld& world = CarsWorldFor(driver(), "detail");
    if (!world.ready) GTEST_SKIP() << world.why;
    // The world's project with row-detail links in the rank cells, and the report form.
    LoadedProject loaded;
    ASSERT_EQ(LoadProject(loaded, ProjectDirectoryPath(), world.project), kProjectLoaded);
    CZeltoColumn& rank = loaded.project->column(0);
    rank.linkKind = kLinkDetail;
    rank.linkColumnName = "ID";
    rank.detailPageName = "car.htz";
    project_ = world.project + "_links";
    ASSERT_TRUE(fs::WriteFileAtomic(ProjectDirectoryPath() + "/" + project_ + ".zlt",
                                    ProjectFileBytes(*loaded.project)));
    ASSERT_TRUE(fs::WriteFileAtomic(ProjectDirectoryPath() + "/car.htz", kForm));
  }

  static CgiAnswer Run(const std::string& query, const std::string& cookie) {
    return RunCgi(
        ZELTO_SRV_PATH_FOR_TESTS,
        {"REQUEST_METHOD=GET", "QUERY_STRING=" + query, "HTTP_COOKIE=" + cookie,
         "SERVER_NAME=127.0.0.1", "SERVER_SOFTWARE=lighttpd/1.4.69", "ZELTO_CONFIG=" + ConfigPath(),
         "ODBCSYSINI=" + dbtest::OdbcSysIniDir(), "ODBCINI=" + dbtest::OdbcIniPath()});
  }

  // The car page must show car `id` of the generated table.
  static void ExpectCar(const CgiAnswer& answer, int id) {
    ASSERT_EQ(answer.exitCode, 0);
    const Car& car = Cars()[static_cast<std::size_t>(id - 1)];
    EXPECT_NE(answer.body.find("<h1>" + std::to_string(id) + "</h1><p>" + car.make + "|" +
                               std::to_string(car.price) + "|" +
                               (car.mileage ? std::to_string(*car.mileage) : "") + "</p>"),
              std::string::npos)
        << answer.body;
  }

  // The query of the link named `label` on the page.
  static std::string Link(const CgiAnswer& answer, const std::string& label) {
    std::smatch match;
    const std::regex link("<a href=\"ZeltoSrv\\.exe\\?([^\"]*)\">" + label + "</a>");
    return std::regex_search(answer.body, match, link) ? match[1].str() : std::string();
  }

  std::string project_;
};

TEST_P(RowDetailE2eTest, ResultsLinkThenNextThenLast) {
  const CgiAnswer results = Run("Table&Project=" + project_ + "&Price=20000&ZltHdr2=1", "");
  ASSERT_EQ(results.exitCode, 0);
  std::smatch cookie;
  ASSERT_TRUE(std::regex_search(results.header, cookie,
                                std::regex("Set-Cookie: (ZeltoKeys=\\|([0-9|]*)); path=/")))
      << results.header;
  std::vector<int> keys;
  for (std::size_t at = 0, bar; (bar = cookie[2].str().find('|', at)) != std::string::npos;
       at = bar + 1) {
    keys.push_back(std::atoi(cookie[2].str().c_str() + at));
  }
  ASSERT_EQ(keys.size(), 40u);
  std::smatch first;
  ASSERT_TRUE(std::regex_search(results.body, first,
                                std::regex("<A HREF=\"ZeltoSrv\\.exe\\?(RowDetail[^\"]*)\">")));
  EXPECT_EQ(first[1].str(), "RowDetail&Page=car.htz&Key=" + std::to_string(keys[0]) +
                                "&Project=" + project_ + "&KeyColumn=ID");

  const CgiAnswer detail = Run(first[1].str(), cookie[1].str());
  ExpectCar(detail, keys[0]);
  EXPECT_EQ(detail.body.find('\n'), std::string::npos) << "line feeds are dropped";
  const CgiAnswer next = Run(Link(detail, "Next"), cookie[1].str());
  ExpectCar(next, keys[1]);
  const CgiAnswer last = Run(Link(next, "Last"), cookie[1].str());
  ExpectCar(last, keys.back());
  EXPECT_EQ(Link(last, "Next"), "RowDetail&Page=car.htz&Key=" + std::to_string(keys.back()) +
                                    "&Project=" + project_ + "&KeyColumn=ID");
}

INSTANTIATE_TEST_SUITE_P(Drivers, RowDetailE2eTest, dbtest::AllDrivers(), dbtest::DriverTestName);

}  // namespace
}  // namespace zelto::testing
