// Project loading: where project files and value maps are looked for, the refused names, the
// completion of the columns, and the results 0, 1 and 2.
#include "model/project_loader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "model/archive_writer.h"
#include "model/map_document_writer.h"
#include "model/project_fixtures.h"
#include "model/project_writer.h"
#include "platform/file_system.h"
#include "tests/support/temp_directory.h"

namespace zelto {
namespace {

using testing::SampleProject;

// Builds the bytes of a map with four entries. The last number of an entry is its list flag, 1 for
// "blue" and 0 for the others. One key is empty, so a test can tell the icons, of which there are
// four, from the choices, of which there are three at most. The test of the search order passes a
// path as firstKey and reads it back from the first entry, so this entry has to stay first.
std::string ColoursMap(std::string firstKey = "red") {
  CMapDocument map;
  map.points.insert(MapPoint{firstKey, 10, 20, 0});
  map.points.insert(MapPoint{"blue", 30, 40, 1});
  map.points.insert(MapPoint{"", 1, 2, 0});
  map.points.insert(MapPoint{"amber", 5, 6, 0});
  return MapDocumentBytes(map);
}

// Gives each test its own directory tree. The project directory s_ is a subdirectory of root_, so
// a test can put files outside the project directory and still inside the temporary one.
class LoaderTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests can count on s_ being
  // there.
  void SetUp() override {
    s_ = root_ + "/projects";
    ASSERT_TRUE(fs::CreateDirectories(s_));
  }

  // Creates the directories above the file first, taking either separator: s_ + "/shop/shop.zlt"
  // first creates s_ + "/shop". The path needs at least one separator, since without one the whole
  // path would be taken as the directory. A failed ASSERT leaves this helper but not the test that
  // called it.
  void Put(const std::string& path, const std::string& bytes) {
    std::string directory = path.substr(0, path.find_last_of("/\\"));
    ASSERT_TRUE(fs::CreateDirectories(directory));
    ASSERT_TRUE(fs::WriteFileAtomic(path, bytes));
  }
  // The project is turned into bytes at the time of the call, so a test has to make its changes to
  // the project before calling this.
  void PutProject(const std::string& path, const CR7zeltoDoc& project) {
    Put(path, ProjectFileBytes(project));
  }

  // Members are initialised in the order of declaration, and root_ takes its value from temp_, so
  // temp_ has to stay above it.
  zelto::testing::TempDirectory temp_{"zelto-load"};
  std::string root_ = temp_.path();
  std::string s_;  // the project directory
};

TEST_F(LoaderTest, LoadsAndCompletesTheProject) {
  auto project = SampleProject();
  // Stored in the file on purpose: the empty text expected below then shows that loading cleared
  // it.
  project->column(0).targetText = "left over";
  PutProject(s_ + "/cars.zlt", *project);
  Put(s_ + "/colours.zlm", ColoursMap());

  LoadedProject loaded;
  ASSERT_EQ(LoadProject(loaded, s_, "cars"), kProjectLoaded);
  ASSERT_NE(loaded.project, nullptr);
  CR7zeltoDoc& read = *loaded.project;
  // The directory is joined with a backslash although the files were written with "/", so the
  // expected paths mix both separators.
  EXPECT_EQ(loaded.projectFileDirectory, s_ + "\\");
  EXPECT_TRUE(loaded.targetInputFlag);
  EXPECT_TRUE(loaded.importanceInputFlag);
  ASSERT_EQ(read.columnCount(), 3u);
  EXPECT_EQ(read.column(0).targetText, "");
  EXPECT_EQ(read.column(0).displayFlags, 3);  // the grid's default
  EXPECT_EQ(read.column(1).displayFlags, 3);
  EXPECT_EQ(read.column(2).displayFlags, 2);  // its own
  // The link must lead to the loaded document itself. Column 1 needs it just below, because a
  // default precision is looked up in the document's grid.
  for (std::size_t i = 0; i < read.columnCount(); ++i) EXPECT_EQ(read.column(i).document, &read);
  EXPECT_EQ(read.column(1).effectivePrecision(), 2);  // the project's Currency default

  const CZeltoColumn& colour = read.column(2);
  EXPECT_EQ(colour.valueMapPath, s_ + "\\colours.zlm");
  ASSERT_NE(colour.valueMapIcons(), nullptr);
  EXPECT_EQ(colour.icons.size(), 4u);
  ASSERT_NE(colour.icons.find("blue"), nullptr);
  EXPECT_EQ(colour.icons.find("blue")->x, 30);
  EXPECT_EQ(colour.icons.find("blue")->y, 40);
  // A column that names no value map ends up with an empty path and no icons, and this is no
  // failure.
  EXPECT_EQ(read.column(1).valueMapPath, "");
  EXPECT_EQ(read.column(1).valueMapIcons(), nullptr);
}

TEST_F(LoaderTest, ProjectNamesAndWhereTheFileIsLookedFor) {
  auto project = SampleProject();
  PutProject(s_ + "/cars.zlt", *project);
  PutProject(s_ + "/cars.old", *project);
  PutProject(s_ + "/shop/shop.zlt", *project);
  // The refused names need a real target. From s_, both "..\x" and "shop\..\..\x" would lead to
  // this file, so "not found" shows that the name was refused and not that the file was missing.
  PutProject(root_ + "/x.zlt", *project);  // outside the project directory
  PutProject(root_ + "/passwd.zlt", *project);
  // The expected directory is s_, a backslash, and the name up to and including its last
  // separator, which is kept as typed: "shop/shop" gives s_ + "\shop/". It stays empty when
  // nothing is found.
  struct Case {
    const char* name;
    int result;
    std::string directory;
  } cases[] = {
      {"cars", kProjectLoaded, s_ + "\\"},
      {"cars.zlt", kProjectLoaded, s_ + "\\"},
      {"cars.old", kProjectLoaded, s_ + "\\"},  // holds a "." and is opened unchanged
      {"shop\\shop", kProjectLoaded, s_ + "\\shop\\"},
      {"shop/shop", kProjectLoaded, s_ + "\\shop/"},
      {"missing", kProjectNotFound, ""},
      {"shop", kProjectNotFound, ""},  // a directory is not a project file
      {"..\\x", kProjectNotFound, ""},
      {"../x", kProjectNotFound, ""},
      {"shop\\..\\..\\x", kProjectNotFound, ""},
      {"/etc/passwd", kProjectNotFound, ""},
      {"\\etc\\passwd", kProjectNotFound, ""},
      {"C:x", kProjectNotFound, ""},
  };
  for (const Case& c : cases) {
    // A new result for each name, so that a directory or project from the case before cannot
    // satisfy the checks.
    LoadedProject loaded;
    EXPECT_EQ(LoadProject(loaded, s_, c.name), c.result) << c.name;
    EXPECT_EQ(loaded.projectFileDirectory, c.directory) << c.name;
    EXPECT_EQ(loaded.project != nullptr, c.result == kProjectLoaded) << c.name;
  }
}

// No project directory configured: nothing is found, neither relative to the working directory
// nor from the root of the file system.
TEST_F(LoaderTest, AnEmptyProjectDirectoryHoldsNoProject) {
  auto project = SampleProject();
  PutProject(root_ + "/evil.zlt", *project);
  // Shows that the file can be loaded when its directory is given, so the refusals below come from
  // the empty directory alone.
  LoadedProject control;
  ASSERT_EQ(LoadProject(control, root_, "evil"), kProjectLoaded);
  // Without its leading slash this is a relative name, but an empty directory joined to it with a
  // separator would give the file's full path again.
  const std::string fromRoot = root_.substr(1) + "/evil";  // "tmp/zelto-load-.../evil"
  // From here on "evil" and "evil.zlt" also name the file relative to the working directory.
  ASSERT_EQ(::chdir(root_.c_str()), 0);
  for (const std::string& name : {std::string("evil"), std::string("evil.zlt"), fromRoot}) {
    LoadedProject loaded;
    EXPECT_EQ(LoadProject(loaded, "", name), kProjectNotFound) << name;
    EXPECT_EQ(loaded.project, nullptr);
    EXPECT_EQ(LoadReportProject(loaded, "", "", name), kProjectNotFound) << name;
    // The report directory does hold the file here, yet an empty project directory rules out
    // report projects as well.
    EXPECT_EQ(LoadReportProject(loaded, "", root_, name), kProjectNotFound) << name;
  }
  // The working directory belongs to the whole process, so the test moves out of its temporary
  // directory before it ends.
  ASSERT_EQ(::chdir("/"), 0);
}

// The first directory that holds the map wins. The cases take the directories away from the front
// of the search order, one at a time, until no map is left.
TEST_F(LoaderTest, ValueMapsAreLookedForNextToTheProjectThenInTheProjectDirectoryThenTheirOwn) {
  auto project = SampleProject();
  project->column(2).valueMapDirectory = root_ + "/maps";
  PutProject(s_ + "/shop/shop.zlt", *project);
  const std::string nextTo = s_ + "/shop/colours.zlm";
  const std::string inS = s_ + "/colours.zlm";
  const std::string own = root_ + "/maps/colours.zlm";
  struct Case {
    const char* what;
    std::vector<std::string> present;
    std::string found;  // "" when none
  } cases[] = {
      {"all three: next to the project", {nextTo, inS, own}, s_ + "\\shop\\colours.zlm"},
      {"project directory and own", {inS, own}, s_ + "\\colours.zlm"},
      {"own directory only", {own}, root_ + "/maps\\colours.zlm"},
      {"nowhere", {}, ""},
  };
  for (const Case& c : cases) {
    // The files outlast a round of the loop, so the three places are emptied before the files of
    // the next case are written.
    fs::DiscardFile(nextTo);
    fs::DiscardFile(inS);
    fs::DiscardFile(own);
    // Each copy carries its own path as its first key, which makes copies in different directories
    // distinguishable.
    for (const std::string& path : c.present) Put(path, ColoursMap(path));
    LoadedProject loaded;
    // Loading succeeds in the last case too: a value map that is found nowhere leaves the column
    // without icons and choices but does not fail the project.
    ASSERT_EQ(LoadProject(loaded, s_, "shop\\shop"), kProjectLoaded) << c.what;
    const CZeltoColumn& colour = loaded.project->column(2);
    EXPECT_EQ(colour.valueMapPath, c.found) << c.what;
    if (c.found.empty()) {
      EXPECT_EQ(colour.valueMapIcons(), nullptr) << c.what;
      EXPECT_TRUE(colour.valueList.empty()) << c.what;
    } else {
      // The map's first key names the file it came from.
      ASSERT_NE(colour.valueMapIcons(), nullptr) << c.what;
      // The paths in present are listed in search order, so the front one is the copy that should
      // have been taken.
      EXPECT_EQ(colour.valueMapIcons()->begin()->key, c.present.front()) << c.what;
    }
  }
}

// The choices are expected in sorted order, although the map was filled with red, blue, the empty
// key and amber. The empty key has list flag 0 and is still left out under filters 1 and 4.
// Filters 0 and 3 select nothing.
TEST_F(LoaderTest, TheValueListFollowsTheColumnsFilter) {
  struct Case {
    std::int32_t filter;
    std::vector<std::string> list;
  } cases[] = {
      {4, {"amber", "blue", "red"}},
      {1, {"amber", "red"}},  // entries whose list flag is 0
      {2, {"blue"}},          // entries whose list flag is not 0
      {0, {}},
      {3, {}},
  };
  Put(s_ + "/colours.zlm", ColoursMap());
  for (const Case& c : cases) {
    auto project = SampleProject();
    project->column(2).valueListFilter = c.filter;
    PutProject(s_ + "/cars.zlt", *project);
    LoadedProject loaded;
    ASSERT_EQ(LoadProject(loaded, s_, "cars"), kProjectLoaded);
    const CZeltoColumn& colour = loaded.project->column(2);
    EXPECT_EQ(std::vector<std::string>(colour.valueList.begin(), colour.valueList.end()), c.list)
        << "filter " << c.filter;
    EXPECT_EQ(colour.icons.size(), 4u);  // the empty key is an icon but never a choice
  }
}

TEST_F(LoaderTest, InputFlagsComeFromShownColumnsOnly) {
  struct Case {
    // Display modes 1 and 2 both count as shown, and mode 0 as hidden.
    std::int32_t mode, target, importance;
    bool targetFlag, importanceFlag;
  } cases[] = {
      {1, 1, 1, true, true},
      {2, 1, 0, true, false},
      {1, 0, 1, false, true},
      {0, 1, 1, false, false},  // hidden columns offer nothing
  };
  for (const Case& c : cases) {
    auto project = SampleProject();
    for (std::size_t i = 0; i < project->columnCount(); ++i) {
      CZeltoColumn& column = project->column(i);
      // Column 0 is shown and asks for both inputs in each case. As the second case still expects
      // no importance flag, this column must not count towards the flags.
      column.tableDisplayMode = i == 0 ? 1 : c.mode;
      column.showTargetInput = i == 0 ? 1 : c.target;
      column.showImportanceInput = i == 0 ? 1 : c.importance;
    }
    PutProject(s_ + "/cars.zlt", *project);
    LoadedProject loaded;
    ASSERT_EQ(LoadProject(loaded, s_, "cars"), kProjectLoaded);
    EXPECT_EQ(loaded.targetInputFlag, c.targetFlag) << c.mode << c.target << c.importance;
    EXPECT_EQ(loaded.importanceInputFlag, c.importanceFlag) << c.mode << c.target << c.importance;
  }
}

// The value 9 is above 7, the highest the column accepts, so columns 0 and 1 keep 255 where the
// first test saw them take the grid's 3.
TEST_F(LoaderTest, AGridDisplayDefaultAboveSevenLeavesTheDefaultMark) {
  auto project = SampleProject();
  project->grid.displayFlagsDefault = 9;
  PutProject(s_ + "/cars.zlt", *project);
  LoadedProject loaded;
  ASSERT_EQ(LoadProject(loaded, s_, "cars"), kProjectLoaded);
  EXPECT_EQ(loaded.project->column(0).displayFlags, 255);
  EXPECT_EQ(loaded.project->column(1).displayFlags, 255);
}

TEST_F(LoaderTest, UnreadableProjectsAndValueMapsGiveResultTwo) {
  // A value-map document of version 1 whose point list claims version 5.
  ArchiveWriter badMap;
  badMap.writeWord(1);
  // Six texts stand between the version word and the list of unplaced names. They are empty, as
  // the failure has to come from the point list after them.
  for (int i = 0; i < 6; ++i) badMap.writeString("");
  badMap.writeWord(0);  // no unplaced names
  badMap.writeWord(5);  // point-list version
  badMap.writeWord(0);

  // The bytes of this project are well formed and can be read to the end; it is the loader that
  // refuses a project without columns.
  auto noColumns = SampleProject();
  noColumns->grid.columns.clear();
  // Version 20 is one above the newest column version. The writer stores just the version word for
  // it, and the reader stops at that word, so the missing fields do not matter. Document version 8
  // below works the same way.
  auto newColumn = SampleProject();
  newColumn->column(1).version = 20;
  auto newDocument = SampleProject();
  newDocument->version = 8;
  std::string good = ProjectFileBytes(*SampleProject());

  // The failure keeps the reader's detail: what went wrong and where the reader stopped.
  struct Case {
    const char* what;
    std::string project;
    std::string map;
    int result;
    // A failure in a value map starts with the path of the map, one in the project file with the
    // cause itself. For the cut after five bytes, the file holds the version word, the length byte
    // of "reserved" and two of its letters.
    std::string failure;  // the start of LoadedProject::failure
  } cases[] = {
      {"control", good, ColoursMap(), kProjectLoaded, ""},
      {"point list of version 5", good, badMap.bytes(), kProjectUnreadable,
       "value map " + s_ + "\\colours.zlm: bad index: "},
      {"value map cut short", good, ColoursMap().substr(0, 9), kProjectUnreadable,
       "value map " + s_ + "\\colours.zlm: end of file: needs "},
      {"column version 20", ProjectFileBytes(*newColumn), ColoursMap(), kProjectUnreadable,
       "bad index: "},
      {"document version 8", ProjectFileBytes(*newDocument), ColoursMap(), kProjectUnreadable,
       "bad index: "},
      {"no columns", ProjectFileBytes(*noColumns), ColoursMap(), kProjectUnreadable,
       "the project has no columns"},
      {"cut inside a string", good.substr(0, 5), ColoursMap(), kProjectUnreadable,
       "end of file: needs "},
      {"empty file", "", ColoursMap(), kProjectUnreadable,
       "end of file: needs 2 bytes at offset 0"},
  };
  for (const Case& c : cases) {
    Put(s_ + "/cars.zlt", c.project);
    Put(s_ + "/colours.zlm", c.map);
    LoadedProject loaded;
    EXPECT_EQ(LoadProject(loaded, s_, "cars"), c.result) << c.what;
    EXPECT_EQ(loaded.project != nullptr, c.result == kProjectLoaded) << c.what;
    // Compares just the beginning. For the control the expected text is empty and matches whatever
    // is there, so that case rests on the two checks above.
    EXPECT_EQ(loaded.failure.substr(0, c.failure.size()), c.failure)
        << c.what << ": " << loaded.failure;
    // The missing columns are noticed after reading has succeeded, so that message has no reader
    // offset to report.
    if (c.result == kProjectUnreadable && c.failure.find("no columns") == std::string::npos) {
      EXPECT_NE(loaded.failure.find("(reader at offset "), std::string::npos) << loaded.failure;
    }
  }
}

TEST_F(LoaderTest, ReportProjectsAreLookedForInTheReportDirectoryThenTheProjectDirectory) {
  // The page title tells which of the two files named cars.zlt was loaded.
  auto inReports = SampleProject();
  inReports->pageTitle = "reports";
  auto inS = SampleProject();
  inS->pageTitle = "projects";
  const std::string reports = s_ + "\\reports";
  PutProject(s_ + "/reports/cars.zlt", *inReports);
  PutProject(s_ + "/cars.zlt", *inS);
  PutProject(s_ + "/only.zlt", *inS);
  // A single byte cannot fill the two-byte version word, so the file is found but cannot be read.
  Put(s_ + "/broken.zlt", "\x01");
  // The value map is in place, so the missing icons checked below mean that it was not looked for.
  Put(s_ + "/colours.zlm", ColoursMap());
  PutProject(root_ + "/up.zlt", *inS);
  struct Case {
    // "reports\cars" is not found below the report directory, where it would be
    // reports\reports\cars, and is then found from the project directory. An unreadable project
    // still reports the directory in which it was found, as "broken" shows.
    const char* name;
    std::string reportDirectory;
    int result;
    const char* title;
    std::string directory;
  } cases[] = {
      {"reports\\cars", reports, kProjectLoaded, "reports", reports + "\\"},
      {"cars", reports, kProjectLoaded, "reports", reports + "\\"},
      {"only", reports, kProjectLoaded, "projects", s_ + "\\"},
      {"missing", reports, kProjectNotFound, "", ""},
      {"broken", reports, kProjectUnreadable, "", s_ + "\\"},
      {"..\\up", s_ + "\\..", kProjectNotFound, "", ""},
      {"up", s_ + "\\..", kProjectNotFound, "", ""},  // the report directory leaves the tree
      {"C:cars", reports, kProjectNotFound, "", ""},
  };
  for (const Case& c : cases) {
    LoadedProject loaded;
    EXPECT_EQ(LoadReportProject(loaded, s_, c.reportDirectory, c.name), c.result) << c.name;
    EXPECT_EQ(loaded.projectFileDirectory, c.directory) << c.name;
    if (c.result == kProjectLoaded) {
      ASSERT_NE(loaded.project, nullptr);
      EXPECT_EQ(loaded.project->pageTitle, c.title) << c.name;
      // Only the document is read: no value maps, no completion.
      EXPECT_EQ(loaded.project->column(2).valueMapIcons(), nullptr);
      // Without this link a column cannot take defaults from the grid.
      EXPECT_EQ(loaded.project->column(1).document, nullptr);
    } else {
      EXPECT_EQ(loaded.project, nullptr) << c.name;
    }
  }
}

// Either separator counts, the last one decides, and it is not part of the result. "\cars" and
// "cars" both give an empty text, so a caller cannot tell them apart by it.
TEST(DirectoryPartTest, TextBeforeTheLastSeparator) {
  EXPECT_EQ(DirectoryPart("shop\\pages/detail.htm"), "shop\\pages");
  EXPECT_EQ(DirectoryPart("shop\\cars"), "shop");
  EXPECT_EQ(DirectoryPart("cars"), "");
  EXPECT_EQ(DirectoryPart("\\cars"), "");
  EXPECT_EQ(DirectoryPart(""), "");
}

}  // namespace
}  // namespace zelto
