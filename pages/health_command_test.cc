// The Health command on both drivers: every step that holds and each one that fails, with the
// status line a balancer reads and the one-line body.
#include "pages/health_command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cgi/request_intake.h"
#include "cgi/response.h"
#include "cgi/server_request.h"
#include "model/project_fixtures.h"
#include "model/project_writer.h"
#include "model/zelto_column.h"
#include "model/zelto_doc.h"
#include "platform/file_system.h"
#include "tests/db/db_test.h"

namespace zelto {
namespace {

// Both constants end with the blank line that Run puts between header and body, so an expected
// answer is one of them followed by the body text.
const std::string kOk = "Content-type: text/plain\n\n";
const std::string kUnavailable = "Status: 503 Service Unavailable\nContent-type: text/plain\n\n";

// Gives the tests one real table and a set of project files, most of which differ from the good
// one in a single setting, so that a failing case points at one step of the check.
class HealthCommandTest : public dbtest::DbTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenDataSource("health"));
    const std::string table = dbtest::UniqueTableName("healthy");
    ASSERT_NO_FATAL_FAILURE(Execute({"CREATE TABLE " + table + " (Id INTEGER)"}));
    base_ = dbtest::ScratchDir() + "/health_" + dbtest::DriverName(driver());
    projects_ = base_ + "/projects";
    ASSERT_TRUE(fs::CreateDirectories(projects_ + "/Shop"));
    CR7zeltoDoc project;
    ReadFrom(project, table);
    // An empty column takes index 0, which is not a data column, so "Id" becomes the first data
    // column.
    project.grid.columns.push_back(std::make_shared<CZeltoColumn>());
    project.grid.columns.push_back(testing::TestColumn({.name = "Id", .dataTypeName = "NUMERIC"}));
    Write("good", project);
    // One project object is altered and written again after each change, so the order of these
    // lines matters. Here the first name in the list does not exist and the second does, so the
    // connect has to go on to the second.
    project.grid.connection.dataSource = "no_such_dsn, " + source_.dsn;
    Write("listed", project);
    project.grid.connection.dataSource = "no_such_dsn";
    Write("nodsn", project);
    // The working data source is put back before the table name changes; otherwise "notable" would
    // fail at the connect step and not at the statement.
    project.grid.connection.dataSource = source_.dsn;
    project.grid.connection.tableName = table + "_gone";
    Write("notable", project);
    // The file exists but holds no project, which separates "cannot be read" from "was not found".
    ASSERT_TRUE(fs::WriteFileAtomic(projects_ + "/Shop/broken.zlt", "not a project"));
    config_ = base_ + "/zelto.conf";
    ASSERT_NO_FATAL_FAILURE(dbtest::UseConfiguration(config_, projects_));
  }

  // The extension is added here, while the PROJECT parameter names the project without it.
  void Write(const std::string& name, const CR7zeltoDoc& project) {
    ASSERT_TRUE(
        fs::WriteFileAtomic(projects_ + "/Shop/" + name + ".zlt", ProjectFileBytes(project)));
  }

  // The answer: header, a blank line, body.
  static std::string Run(const std::string& parameters) {
    // Request and response are new in each call, so no settings or body text carry over between
    // cases. The parameters pass through ParseParameters, which lets the cases cover escapes such
    // as %3C and names in another letter case.
    CServerRequest request;
    request.programName = "ZeltoSrv.exe";
    ParseParameters(parameters, request.parameters);
    CResponse response;
    HealthCommand(request, response);
    return response.Header() + "\n\n" + std::string(response.Body());
  }

  std::string base_;
  std::string projects_;
  std::string config_;
};

// Answers are compared whole, so a body that repeated the requested project name, as in the case
// with markup in it, would fail.
TEST_P(HealthCommandTest, EachStepHoldsOrNamesItselfWithStatus503) {
  const int missingSource = 0;  // the driver manager's own refusal has no native error
  struct Case {
    const char* label;
    const char* parameters;
    std::string answer;
  } cases[] = {
      {"server only", "", kOk + "OK: configuration and directories\n"},
      {"an empty project is the server only",
       "Project=", kOk + "OK: configuration and directories\n"},
      {"project", "Project=Shop/good", kOk + "OK: project, connection and statement\n"},
      {"parameter names in any case", "project=Shop/good",
       kOk + "OK: project, connection and statement\n"},
      {"the second of two data sources", "Project=Shop/listed",
       kOk + "OK: project, connection and statement\n"},
      {"no such project", "Project=Shop/none%3Cb%3E",
       kUnavailable + "FAILED: project: the project was not found\n"},
      {"a project outside the directory", "Project=../health/projects/Shop/good",
       kUnavailable + "FAILED: project: the project was not found\n"},
      {"an unreadable project", "Project=Shop/broken",
       kUnavailable + "FAILED: project: the project file cannot be read\n"},
      {"a data source that does not exist", "Project=Shop/nodsn",
       kUnavailable + "FAILED: connect: Engine Error = 6, Driver Error = " +
           std::to_string(missingSource) + "\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Run(c.parameters), c.answer) << c.label;

  // The driver's own error number differs between databases, so the text is checked up to that
  // number. The rfind call with position 0 returns 0 just when the answer begins with the expected
  // text.
  const std::string gone = Run("Project=Shop/notable");
  EXPECT_EQ(gone.rfind(kUnavailable + "FAILED: statement: Engine Error = 2, Driver Error = ", 0),
            0u)
      << gone;
  EXPECT_EQ(gone.find('\n', kUnavailable.size()), gone.size() - 1) << gone;  // one line
}

// The configuration is changed step by step, with each state getting past the check that the one
// before it failed, until the last one holds.
TEST_P(HealthCommandTest, ServerCheckFailsOnTheConfigurationOrTheDirectories) {
  ::setenv("ZELTO_CONFIG", (base_ + "/no-such.conf").c_str(), 1);
  EXPECT_EQ(Run(""), kUnavailable + "FAILED: configuration: no configuration could be read\n");
  // The project check does not look at the configuration itself, so without one the failure shows
  // up as a project that is not found.
  EXPECT_EQ(Run("Project=Shop/good"),
            kUnavailable + "FAILED: project: the project was not found\n");

  ASSERT_NO_FATAL_FAILURE(dbtest::UseConfiguration(config_, projects_ + "/gone"));
  EXPECT_EQ(Run(""), kUnavailable + "FAILED: directories: the project directory cannot be read\n");

  // One key is enough to count as a readable configuration, so the check moves on and stops at the
  // project directory, which is not set.
  ASSERT_TRUE(fs::WriteFileAtomic(config_, "[Directories\\127.0.0.1]\nZeltoIcons = /i/\n"));
  EXPECT_EQ(Run(""), kUnavailable +
                         "FAILED: configuration: no project directory is configured for this "
                         "server\n");

  // The projects directory is valid again and the graphics directory was never created, so the
  // check reaches its last test and fails there.
  ASSERT_NO_FATAL_FAILURE(dbtest::UseConfiguration(
      config_, projects_, "[Installation]\nZelto Graphics Directory = " + base_ + "/nographics\n"));
  EXPECT_EQ(Run(""),
            kUnavailable + "FAILED: directories: the Zelto graphics directory does not exist\n");
  // Any existing directory satisfies the graphics test, so the projects directory serves here. The
  // OK also shows that the same process picks up a corrected configuration.
  ASSERT_NO_FATAL_FAILURE(dbtest::UseConfiguration(
      config_, projects_, "[Installation]\nZelto Graphics Directory = " + projects_ + "\n"));
  EXPECT_EQ(Run(""), kOk + "OK: configuration and directories\n");
}

// The TEST_P bodies above run through this line, once for each driver that AllDrivers yields;
// without it they would not run at all.
INSTANTIATE_TEST_SUITE_P(Drivers, HealthCommandTest, dbtest::AllDrivers(), dbtest::DriverTestName);

}  // namespace
}  // namespace zelto
