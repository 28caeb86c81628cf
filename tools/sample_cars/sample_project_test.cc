// The bundled sample end to end: the generator is deterministic, scripts/make-sample.sh builds the
// Cars project with the designer tools (twice, byte for byte the same), the project loads with its
// value map and designer's choices, and ZeltoSrv answers a "Data" search over it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "model/project_loader.h"
#include "model/zelto_column.h"
#include "platform/file_system.h"
#include "tests/support/cgi_run.h"
#include "tests/support/temp_directory.h"
#include "tools/sample_cars/cars_generator.h"

namespace zelto {
namespace {

// Compares two runs with the default seed row by row, then checks that the rare cases do occur.
TEST(SampleCars, SameSeedSameRowsWithNullsApostrophesAndPictures) {
  auto a = sample::GenerateCars(), b = sample::GenerateCars();
  ASSERT_EQ(a.size(), sample::kDefaultCarRows);
  int noMileage = 0, noColour = 0, photos = 0, apostrophes = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].model, b[i].model);
    EXPECT_EQ(a[i].price, b[i].price);
    EXPECT_EQ(a[i].photo, b[i].photo);
    noMileage += !a[i].mileage;
    noColour += !a[i].colour;
    photos += a[i].photo.has_value();
    apostrophes += a[i].dealer.find('\'') != std::string::npos;
    EXPECT_EQ(a[i].zipCode.size(), 5u);
  }
  EXPECT_GT(noMileage, 0);
  EXPECT_GT(noColour, 0);
  // Pictures come with a 20% chance, so about 1000 of 5000 are expected, and five of the ten
  // dealer names hold an apostrophe, so about 2500; 500 leaves a wide margin for both.
  EXPECT_GT(photos, 500);
  EXPECT_GT(apostrophes, 500);
  const std::string& gif = *std::find_if(a.begin(), a.end(), [](const auto& car) {
                              return car.photo.has_value();
                            })->photo;
  EXPECT_EQ(gif.substr(0, 6), "GIF89a");
  EXPECT_EQ(gif.back(), ';');
}

// Builds the project twice, loads the first copy and then queries it through the CGI program, so
// each stage rests on the one before; ASSERT stops the test where a later step could not go on.
TEST(SampleProject, BuildsLoadsAndAnswersADataSearch) {
  const zelto::testing::TempDirectory temp("zelto-sample");
  const std::string& base = temp.path();
  const std::string script = std::string(ZELTO_SOURCE_ROOT) + "/scripts/make-sample.sh";
  for (const char* run : {"one", "two"}) {
    std::string command = script + " " + ZELTO_BUILD_ROOT + " " + base + "/" + run + " >" + base +
                          "/" + run + ".log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << *fs::ReadFile(base + "/" + run + ".log");
  }
  const std::string out = base + "/one";
  EXPECT_EQ(fs::ReadFile(out + "/projects/Cars/Cars.zlt"),
            fs::ReadFile(base + "/two/projects/Cars/Cars.zlt"));

  LoadedProject loaded;
  ASSERT_EQ(LoadProject(loaded, out + "/projects", "Cars/Cars"), kProjectLoaded);
  const CR7zeltoDoc& project = *loaded.project;
  ASSERT_EQ(project.columnCount(), 12u);
  EXPECT_EQ(project.rowsToSearch, 5000u);
  EXPECT_EQ(project.grid.connection.dataSource, "ZeltoCars");
  EXPECT_EQ(project.pageTitle, "Find a used car");
  // Finds a column by name. A missing name records a failure and falls back to column 0, so that
  // the reference stays valid and the remaining checks still run.
  auto column = [&](const std::string& name) -> const CZeltoColumn& {
    for (std::size_t i = 0; i < project.columnCount(); ++i) {
      if (project.column(i).name == name) return project.column(i);
    }
    ADD_FAILURE() << name;
    return project.column(0);
  };
  EXPECT_EQ(column("Year").targetKindName, "More is Best");
  EXPECT_EQ(column("Mileage").targetKindName, "Less is Best");
  EXPECT_EQ(column("Price").importance, 32);
  EXPECT_EQ(column("Model").linkKind, 80);
  EXPECT_EQ(column("Model").detailPageName, "detail.htz");
  EXPECT_EQ(column("ZipCode").targetKindName, "ZIP CODE");
  EXPECT_EQ(column("Photo").dataTypeName, "NONE");
  const CZeltoColumn& colour = column("Colour");
  EXPECT_NE(colour.valueMapPath, "");
  // The key is in capitals although the generator writes Red; the query below also asks for RED
  // and expects a first row that shows Red.
  EXPECT_EQ(colour.valueList.count("RED"), 1u);
  ASSERT_NE(colour.histogram, nullptr);
  // The rows counted in the buckets leave out the cars without a colour: 4897 + 103 = 5000. The
  // 103 follows from the seed and the order of draws in GenerateCars, so a change there can move
  // it.
  std::uint64_t sum = 0;
  for (const auto& bucket : colour.histogram->buckets) sum += bucket->rowCount;
  EXPECT_EQ(sum + 103, 5000u);  // 103 cars of unknown colour
  EXPECT_TRUE(fs::FileExists(out + "/projects/Cars/detail.htz"));

  // The directories section is named for the host address that the request below sends as
  // SERVER_NAME.
  ASSERT_TRUE(fs::WriteFileAtomic(out + "/zelto.conf",
                                  "[Administrator]\nUse Localhost = 1\n[Directories\\127.0.0.1]\n"
                                  "ZLT = " +
                                      out + "/projects\nZeltoIcons = /ZeltoIcons/\n"));
  zelto::testing::CgiAnswer answer = zelto::testing::RunCgi(
      ZELTO_SRV_PATH,
      {"ZELTO_CONFIG=" + out + "/zelto.conf", "ODBCSYSINI=" + out + "/odbc",
       "ODBCINI=" + out + "/odbc/odbc.ini", "TZ=UTC", "REQUEST_METHOD=GET", "SERVER_NAME=127.0.0.1",
       "QUERY_STRING=Data&Project=Cars/Cars&Price=9000&Colour=RED&Year=2020"});
  ASSERT_NE(answer.raw.find("\n\n"), std::string::npos) << answer.raw;
  const std::string& rows = answer.body;
  EXPECT_EQ(rows.substr(0, 3), "20\n") << rows.substr(0, 300);  // the row limit of the design
  // Skips the three characters of the count line and takes the text up to the next line end.
  std::string first = rows.substr(3, rows.find('\n', 3) - 3);
  EXPECT_NE(first.find("\tRed\t"), std::string::npos) << first;
  // The table stores prices as bare whole numbers, so the dollar sign is added on the way to the
  // answer.
  EXPECT_NE(first.find("$"), std::string::npos) << first;
}

}  // namespace
}  // namespace zelto
