/*
 * Runs the tool inside the test process through RunZeltoProject and checks exit codes, both output
 * streams and the files left in a temporary directory. CarProject and MakesMap build documents in
 * memory, the writers turn them into bytes, Put stores them, and the tests then dump, edit, build,
 * apply or check those files. Golden files, expected messages and column indexes depend on the
 * exact contents of the two builders, so a change there reaches many tests. The short-form test is
 * the exception: it calls project_json directly and writes no file.
 */
#include "tools/zelto_project/zelto_project.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/map_document_writer.h"
#include "model/project_fixtures.h"
#include "model/project_writer.h"
#include "platform/file_system.h"
#include "tests/support/temp_directory.h"
#include "tools/project_json.h"
#include "tools/project_json_short.h"

namespace zelto {
namespace {

using project_json::Json;
using testing::TestColumn;

// Keeps the two streams apart, so a test can require that one of them stayed empty.
struct ToolRun {
  int code;
  std::string out;
  std::string err;
};

// Each call has fresh streams, so the text in the result belongs to this run alone.
ToolRun Tool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int code = RunZeltoProject(args, out, err);
  return {code, out.str(), err.str()};
}

// GoogleTest creates a new fixture object for each test, so temp_ is set up anew and files are
// shared only within one test.
class ZeltoProjectTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return temp_.Path(name); }
  // Returns the full path, so a call can stand directly inside an argument list. Putting the same
  // name again replaces the file, which the loops below use. A failed write is recorded as a test
  // failure, but the path is still returned.
  std::string Put(const std::string& name, const std::string& bytes) {
    EXPECT_TRUE(fs::WriteFileAtomic(Path(name), bytes));
    return Path(name);
  }

  testing::TempDirectory temp_{"zelto-project-tool"};
  // Must stay declared after temp_: members are initialised in declaration order and this one
  // reads temp_. The expected warnings contain this text.
  const std::string dir_ = temp_.path();
};

// Makes the value from a double even when the caller writes an integer literal: Number(950)
// converts 950 before SCValue sees it.
SCValue Number(double n) { return SCValue(n); }

// Uses the same sqlType, 8, as the price column whose histogram it fills. `rows` is 16 bits wide,
// so a bucket holds at most 65535.
CZBucket Bucket(double low, double high, std::uint16_t rows) {
  CZBucket b;
  b.sqlType = 8;
  b.low = Number(low);
  b.high = Number(high);
  b.rowCount = rows;
  return b;
}

// A used-car search: rank, make (value map), price (histogram), first registration, mileage.
std::unique_ptr<CR7zeltoDoc> CarProject() {
  // Tests address columns by position: 0 rank, 1 Make, 2 Price, 3 FirstRegistered, 4 Mileage.
  // Inserting or moving one shifts those indexes and changes the golden dump. Each call builds new
  // objects, so a test may edit its copy freely.
  auto p = std::make_unique<CR7zeltoDoc>();
  p->rowsToSearch = 48000;
  p->pageTitle = "Used cars";
  p->searchHeaderFile = "search_head.htm";
  p->resultsFooterFile = "results_foot.htm";
  p->projectInfo.infoText1 = "Cars of the week";
  // The space after \xE9 also ends the escape; a hexadecimal digit in its place would be taken as
  // part of it.
  p->projectInfo.infoText2 = "Caf\xE9 Motors";  // code-page text, not UTF-8
  p->pageInfo.pageText = "A4";
  p->pageInfo.font.faceName = "Times New Roman";
  p->pageInfo.font.height = -16;
  p->grid.rowLimit = 200;
  p->grid.minimumRank = 20;
  p->grid.precisionDefaults = {0xFFFF, 0, 2, 2, 1, 3};
  p->grid.connection.dataSource = "CarsDSN";
  p->grid.connection.userId = "web";
  // DumpLeavesThePasswordOutUnlessAsked searches the dump for this text, so it must not occur in
  // another field.
  p->grid.connection.password = "s3cret";
  p->grid.connection.passwordStored = 1;
  p->grid.connection.tableName = "Offers";
  p->grid.connection.restriction = "Region = '%REGION%'";
  p->grid.connection.orderBy = "Price";

  // The rank column gets a heading but no name, which is why the lookup table in
  // WordsOutsideTheNameTablesAreRefused starts with an empty string.
  auto rank = std::make_shared<CZeltoColumn>();
  rank->heading = "Match";
  p->grid.columns.push_back(rank);

  std::shared_ptr<CZeltoColumn> make = TestColumn({.name = "Make",
                                                   .dataTypeName = "TEXT",
                                                   .sqlType = 12,
                                                   .targetKindName = "STRING LOOKUP",
                                                   .importance = 16,
                                                   .minimum = SCValue(std::string("Audi")),
                                                   .maximum = SCValue(std::string("Volvo"))});
  // Only the name is stored here. A test that expects no warnings has to put a makes.zlm beside
  // the project itself.
  make->valueMapName = "makes.zlm";
  make->valueListFilter = 4;
  p->grid.columns.push_back(make);

  std::shared_ptr<CZeltoColumn> price = TestColumn({.name = "Price",
                                                    .dataTypeName = "NUMERIC",
                                                    .sqlType = 8,
                                                    .targetKindName = "Less is Best",
                                                    .formatName = "Currency",
                                                    .precision = 0,
                                                    .importance = 32,
                                                    .exponent = 1.5,
                                                    .minimum = Number(950),
                                                    .maximum = Number(89000)});
  // The buckets adjoin and run from 950 to 89000, the column's own minimum and maximum. Their row
  // counts add up to rowsToSearch: 12000 + 30000 + 6000 = 48000.
  price->histogram = std::make_unique<CZHistogram>();
  price->histogram->buckets.push_back(std::make_unique<CZBucket>(Bucket(950, 5000, 12000)));
  price->histogram->buckets.push_back(std::make_unique<CZBucket>(Bucket(5000, 20000, 30000)));
  price->histogram->buckets.push_back(std::make_unique<CZBucket>(Bucket(20000, 89000, 6000)));
  p->grid.columns.push_back(price);

  std::shared_ptr<CZeltoColumn> year =
      TestColumn({.name = "FirstRegistered",
                  .heading = "First registered",
                  .dataTypeName = "DATE",
                  .sqlType = 9,
                  .targetKindName = "More is Best",
                  .formatName = "Date",
                  .importance = 8,
                  .minimum = SCValue(ZTime(ZTime::JulianDay(1, 1, 1990), 0)),
                  .maximum = SCValue(ZTime(ZTime::JulianDay(6, 30, 2024), 0))});
  // 80 is the row-detail link in the list of accepted link kinds further down. Together with
  // detailPageName it leads to the offer.htm warning when that page is not beside the project.
  year->linkKind = 80;
  year->linkColumnName = "OfferId";
  year->detailPageName = "offer.htm";
  year->targetFrame = "_blank";
  p->grid.columns.push_back(year);

  std::shared_ptr<CZeltoColumn> mileage = TestColumn({.name = "Mileage",
                                                      .heading = "km",
                                                      .dataTypeName = "NUMERIC",
                                                      .sqlType = 4,
                                                      .targetKindName = "Target is Best",
                                                      .formatName = "Standard",
                                                      .importance = 4});
  // By the accepted lists further down, operator 3 is GREATERTHANEQUAL and display mode 2 shows
  // the column when it has a target.
  mileage->operatorSet = 1;
  mileage->operatorCode = 3;
  mileage->tableDisplayMode = 2;
  p->grid.columns.push_back(mileage);

  p->grades.symbolBaseName = "star";
  p->grades.symbolExtension = "gif";
  // One symbol for each threshold, highest first and ending at 0.
  for (std::uint16_t threshold : {90, 75, 50, 0}) {
    auto symbol = std::make_shared<CGradeSymbol>();
    symbol->threshold = threshold;
    symbol->font.faceName = "Arial";
    p->grades.symbols.push_back(symbol);
  }
  return p;
}

// Leaves both version numbers at their defaults, which the round-trip test counts as the newest;
// that test lowers them for its older rows. The keys are distinct, since build refuses a repeated
// one.
CMapDocument MakesMap() {
  CMapDocument map;
  map.mapTexts = {"Makes", "cheap", "dear", "", "", ""};
  map.points.insert({"AUDI", 6000, 6500, 1});
  map.points.insert({"BMW", 6400, 6900, 1});
  map.points.insert({"DACIA", 1200, 800, 0});
  map.points.insert({"VOLVO", 5200, 5000, 1});
  map.trailerWords.assign(11, 0);
  map.trailerTexts = {"", "", ""};
  map.trailerEndWords = {0, 1, 0, 1};
  return map;
}

// ZELTO_SOURCE_DIR has to be set to the root of the source tree: the result of getenv goes
// straight into a std::string, which needs a non-null pointer.
std::string Golden(const std::string& name) {
  return std::string(std::getenv("ZELTO_SOURCE_DIR")) + "/tools/zelto_project/testdata/" + name;
}

// Returns void because the ASSERT macros need it. A failed ASSERT leaves only this helper, so the
// calling test goes on to its next file.
void CompareWithGolden(const std::string& text, const std::string& name) {
  std::string path = Golden(name);
  // Being set is enough, whatever the value. The fresh text is written first and then compared
  // with itself, so an updating run passes and the changed golden file has to be read by eye.
  if (std::getenv("ZELTO_UPDATE_GOLDEN") != nullptr) {
    ASSERT_TRUE(fs::WriteFileAtomic(path, text));
  }
  auto golden = fs::ReadFile(path);
  ASSERT_TRUE(golden.has_value()) << path;
  EXPECT_EQ(text, *golden) << "the dump differs from " << path
                           << " (ZELTO_UPDATE_GOLDEN=1 rewrites it)";
}

// --version and --help answer on standard output with exit status 0, for the tool and for every
// command, whatever else the command line holds; an unknown command is a usage error.
TEST(ZeltoProjectHelp, VersionAndHelpOfTheToolAndEveryCommand) {
  const std::string version = "zelto-project 2.5 (Build 440)\n";
  // The last row has a word that names no file before -V; the version is still printed, since the
  // options are looked for before the command opens anything.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--version"}, {"-V"}, {"version"}, {"init", "--version"}, {"check", "x", "-V"}}) {
    ToolRun run = Tool(args);
    EXPECT_EQ(run.code, 0) << args[0];
    EXPECT_EQ(run.out, version) << args[0];
  }
  ToolRun help = Tool({"--help"});
  EXPECT_EQ(help.code, 0);
  for (const char* command : {"init", "build", "apply", "scan", "check", "dump"}) {
    SCOPED_TRACE(command);
    // The leading line break and the trailing space pin the match to a line of the command list
    // and to the whole command name.
    EXPECT_NE(help.out.find(std::string("\n  zelto-project ") + command + " "), std::string::npos)
        << help.out;
    // In the second form -h stands where the value of --dsn would be and still counts as a request
    // for help.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {command, "--help"}, {command, "--dsn", "-h"}, {"help", command}}) {
      ToolRun one = Tool(args);
      EXPECT_EQ(one.code, 0) << one.err;
      // rfind with start position 0 can match only at the beginning, so this is a test that the
      // help text starts with the usage of this command.
      EXPECT_EQ(one.out.rfind(std::string("usage:\n  zelto-project ") + command + " ", 0), 0u)
          << one.out;
      EXPECT_EQ(one.err, "");
    }
  }
  ToolRun unknown = Tool({"help", "frobnicate"});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_NE(unknown.err.find("unknown command frobnicate"), std::string::npos);
  // With its file missing, a known command prints its own usage rather than that of the whole
  // tool.
  ToolRun wrong = Tool({"scan"});
  EXPECT_EQ(wrong.code, 2);
  EXPECT_NE(wrong.err.find("usage:\n  zelto-project scan FILE"), std::string::npos) << wrong.err;
}

// The short form leaves out what holds its default and writes values and histograms compactly;
// read again it is the same project, and its text reads back as the same JSON.
TEST(ShortProjectForm, LeavesOutDefaultsAndReadsAsTheSameProject) {
  const Json complete = project_json::ProjectToJson(*CarProject(), true);
  const Json shortForm = project_json::ShortProjectJson(complete);
  EXPECT_TRUE(project_json::IsShortProjectJson(shortForm));
  EXPECT_FALSE(project_json::IsShortProjectJson(complete));
  const std::string text = project_json::FormatJson(shortForm);
  // The short text must be less than a quarter of the indented complete dump: if the dump had 8000
  // bytes, 1999 would pass and 2000 would not.
  EXPECT_LT(text.size() * 4, complete.dump(2).size()) << text;
  // FormatJson lays the text out in its own way, so this shows that the layout changes no value.
  EXPECT_EQ(Json::parse(text), shortForm);

  // Goes from the short form through expansion into a document and back to complete JSON, so a
  // default that was left out but filled in differently shows up as a difference.
  CR7zeltoDoc back;
  std::string error;
  ASSERT_TRUE(project_json::ProjectFromJson(project_json::ExpandShortForms(shortForm), back, error))
      << error;
  EXPECT_EQ(project_json::ProjectToJson(back, true), complete);
  // Expanding a complete description changes nothing.
  EXPECT_EQ(project_json::ExpandShortForms(complete), complete);

  // The compact forms, and the designer's fields before the table's facts.
  const Json& columns = shortForm["grid"]["columns"];
  // Points into shortForm, which is const and lives to the end of the test. The loop variable has
  // to be a reference, as the address of a copy would dangle.
  const Json* price = nullptr;
  for (const Json& column : columns) {
    EXPECT_TRUE(column.contains("name")) << column.dump();
    if (column["name"] == "Price") price = &column;
  }
  // An ASSERT, because the lines below dereference the pointer.
  ASSERT_NE(price, nullptr);
  EXPECT_EQ((*price)["minimum"], 950);
  EXPECT_EQ((*price)["histogram"]["buckets"][0], Json::parse("[950, 5000, 12000]"));
  // Holds only while the JSON object keeps its members in insertion order; sorted by key,
  // "histogram" would come before "name".
  EXPECT_EQ(price->items().begin().key(), "name");
  std::vector<std::string> keys;
  for (const auto& item : price->items()) keys.push_back(item.key());
  EXPECT_EQ(keys.back(), "histogram");
  EXPECT_EQ(text.find("\"reservedWidth\""), std::string::npos) << "a default is left out";
  // A date keeps an object with a "day" member, unlike the price minimum, which shrinks to the
  // bare number 950.
  EXPECT_NE(text.find("\"minimum\": {\"day\": "), std::string::npos) << text;
}

// build takes the short form as the complete one: the same project file.
TEST_F(ZeltoProjectTest, BuildOfTheShortFormWritesTheSameFile) {
  const Json complete = project_json::ProjectToJson(*CarProject(), true);
  const std::string shortPath =
      Put("short.json", project_json::FormatJson(project_json::ShortProjectJson(complete)));
  const std::string longPath = Put("long.json", complete.dump(2));
  // makes.zlm and offer.htm are absent here, so the build warns, but warnings do not change the
  // exit code.
  ASSERT_EQ(Tool({"build", shortPath, "-o", Path("short.zlt")}).code, 0);
  ASSERT_EQ(Tool({"build", longPath, "-o", Path("long.zlt")}).code, 0);
  // ReadFile gives optionals, and two empty ones would compare equal. The asserted exit codes
  // above rule out that both files are missing.
  EXPECT_EQ(fs::ReadFile(Path("short.zlt")), fs::ReadFile(Path("long.zlt")));
}

TEST_F(ZeltoProjectTest, GoldenDumpOfACarProject) {
  std::string project = Put("cars.zlt", ProjectFileBytes(*CarProject()));
  // The password goes into the golden file as well, so the comparison covers the whole connection.
  ToolRun dump = Tool({"dump", project, "--with-secrets"});
  ASSERT_EQ(dump.code, 0) << dump.err;
  CompareWithGolden(dump.out, "cars.json");

  std::string map = Put("makes.zlm", MapDocumentBytes(MakesMap()));
  // No --value-map is given: the kind has to be found from the bytes, since Dump does not pass the
  // file name on.
  ToolRun mapDump = Tool({"dump", map});
  ASSERT_EQ(mapDump.code, 0) << mapDump.err;
  CompareWithGolden(mapDump.out, "makes.json");
}

TEST_F(ZeltoProjectTest, DumpLeavesThePasswordOutUnlessAsked) {
  std::string project = Put("cars.zlt", ProjectFileBytes(*CarProject()));
  ToolRun dump = Tool({"dump", project});
  ASSERT_EQ(dump.code, 0);
  EXPECT_EQ(dump.out.find("s3cret"), std::string::npos);
  // The password is not just absent: a marker stands in its place, and build recognises that
  // marker below.
  EXPECT_NE(dump.out.find("\"omitted\": true"), std::string::npos);
  // Building such a dump names the field instead of writing a file without the password.
  std::string json = Put("cars.json", dump.out);
  ToolRun build = Tool({"build", json, "-o", Path("out.zlt")});
  EXPECT_EQ(build.code, 1);
  EXPECT_NE(build.err.find("grid.connection.password: the value was left out"), std::string::npos)
      << build.err;
  // The refusal comes before the write, so not even a partial file may appear.
  EXPECT_FALSE(fs::FileExists(Path("out.zlt")));
}

// Files of every kind and several versions: build after dump gives the same dump, and for the
// newest versions the same bytes.
TEST_F(ZeltoProjectTest, BuildAfterDumpRoundTrips) {
  // `newest` adds a comparison of the bytes to that of the dumps, and `label` tells which row
  // failed.
  struct Row {
    std::string label;
    std::string bytes;
    bool newest;
  };
  std::vector<Row> rows;
  rows.push_back({"car project", ProjectFileBytes(*CarProject()), true});
  {
    auto p = CarProject();
    // The version is kept separately in the document, grid, grades, connection and each column, so
    // an old file needs all of them lowered.
    p->version = 1;
    p->grid.version = 1;
    p->grades.version = 1;
    p->grid.connection.version = 1;
    for (auto& c : p->grid.columns) c->version = 3;
    rows.push_back({"version-1 project, version-3 columns", ProjectFileBytes(*p), false});
  }
  // Document and grid stay at 5 and 4 while the column version varies; 18 is one below the newest,
  // 19.
  for (std::uint16_t columnVersion : {7, 13, 14, 18}) {
    auto p = CarProject();
    p->version = 5;
    p->grid.version = 4;
    for (auto& c : p->grid.columns) c->version = columnVersion;
    rows.push_back(
        {"columns of version " + std::to_string(columnVersion), ProjectFileBytes(*p), false});
  }
  rows.push_back({"value map", MapDocumentBytes(MakesMap()), true});
  for (std::uint16_t v = 1; v <= 5; ++v) {
    CMapDocument map = MakesMap();
    map.version = v;
    // The points have their own version, which ends at 4: map version 3 gets points version 3, and
    // map version 5 gets 4.
    map.points.version = v <= 4 ? v : 4;
    rows.push_back({"value map version " + std::to_string(v), MapDocumentBytes(map), false});
  }
  // The value map and row-detail page the project names are beside it: no warning of them.
  Put("makes.zlm", MapDocumentBytes(MakesMap()));
  // The page names Make, a column the project has, so its contents give no warning either.
  Put("offer.htm", "<p>{ZELTO Column=Make}</p>");
  for (const Row& row : rows) {
    // The same few file names serve each row; every Put replaces the input of the row before.
    std::string file = Put("in.bin", row.bytes);
    ToolRun first = Tool({"dump", file, "--with-secrets"});
    ASSERT_EQ(first.code, 0) << row.label << ": " << first.err;
    std::string json = Put("in.json", first.out);
    ToolRun build = Tool({"build", json, "-o", Path("out.bin")});
    ASSERT_EQ(build.code, 0) << row.label << ": " << build.err;
    // An empty error stream also shows that the values survived being written and read back, since
    // a value the version cannot hold would be reported.
    EXPECT_EQ(build.err, "") << row.label;  // no warnings for a dump's own values
    ToolRun second = Tool({"dump", Path("out.bin"), "--with-secrets"});
    ASSERT_EQ(second.code, 0) << row.label;
    EXPECT_EQ(second.out, first.out) << row.label;
    if (row.newest) {
      // Equal dumps could still hide a difference that the JSON does not show; equal bytes cannot.
      EXPECT_EQ(*fs::ReadFile(Path("out.bin")), row.bytes) << row.label;
    }
  }
}

TEST_F(ZeltoProjectTest, MissingVersionsMeanTheNewest) {
  std::string json =
      Put("small.json", R"({"file": "project", "grid": {"columns": [{}, {"name": "A"}]}})");
  ToolRun build = Tool({"build", json, "-o", Path("small.zlt")});
  ASSERT_EQ(build.code, 0) << build.err;
  ToolRun dump = Tool({"dump", Path("small.zlt")});
  Json back = Json::parse(dump.out);
  // These are the newest versions of document, grid and column, and have to be raised here when
  // the format gains a version.
  EXPECT_EQ(back["version"], 7);
  EXPECT_EQ(back["grid"]["version"], 6);
  EXPECT_EQ(back["grid"]["columns"][1]["version"], 19);
  EXPECT_EQ(back["grid"]["columns"][1]["name"], "A");

  // Has no "file" member: the presence of "points" alone makes it a value map, and the dump then
  // states the kind.
  std::string map = Put("map.json", R"({"points": [{"key": "RED", "x": 1, "y": 2}]})");
  ASSERT_EQ(Tool({"build", map, "-o", Path("map.zlm")}).code, 0);
  Json mapBack = Json::parse(Tool({"dump", Path("map.zlm")}).out);
  EXPECT_EQ(mapBack["file"], "valueMap");
  EXPECT_EQ(mapBack["version"], 6);
  EXPECT_EQ(mapBack["pointsVersion"], 4);
}

TEST_F(ZeltoProjectTest, BadInputsGiveClearMessages) {
  std::string good = Put("good.zlt", ProjectFileBytes(*CarProject()));
  // Shows that the unchanged project dumps, so the failure of the cut copy comes from the cut.
  ASSERT_EQ(Tool({"dump", good}).code, 0);  // control
  std::string bytes = *fs::ReadFile(good);
  // The Put calls run while this array is initialised, so the input files exist before the first
  // tool run. Each row therefore needs a file name of its own; a shared name would leave only the
  // last contents for both rows.
  struct Row {
    std::string label;
    std::vector<std::string> args;
    int code;
    std::string message;
  } rows[] = {
      {"missing file", {"dump", Path("nothing.zlt")}, 1, "nothing.zlt: cannot read the file"},
      {"cut project",
       {"dump", Put("cut.zlt", bytes.substr(0, bytes.size() / 2)), "--project"},
       1,
       "end of file"},
      {"neither kind", {"dump", Put("junk.bin", "\x09\x00junk")}, 1, "neither a project file"},
      {"invalid JSON",
       {"build", Put("bad.json", "{\"version\": 7,"), "-o", Path("o")},
       1,
       "bad.json: invalid JSON"},
      {"wrong type",
       {"build", Put("t.json", R"({"grid": {"columns": [{}, {"importance": "high"}]}})"), "-o",
        Path("o")},
       1,
       "grid.columns[1].importance: expected an integer"},
      {"out of range",
       {"build", Put("r.json", R"({"grid": {"rowLimit": -1}})"), "-o", Path("o")},
       1,
       "grid.rowLimit: -1 is outside 0..4294967295"},
      {"unknown member",
       {"build", Put("u.json", R"({"grid": {"connection": {"dsn": "x"}}})"), "-o", Path("o")},
       1,
       "grid.connection.dsn: unknown member"},
      {"fixed-size array",
       {"build", Put("a.json", R"({"extraTexts": ["a"]})"), "-o", Path("o")},
       1,
       "extraTexts: expected 6 elements"},
      {"wrong file kind",
       {"build", Put("k.json", R"({"file": "picture"})"), "-o", Path("o")},
       1,
       "file: expected \"project\" or \"valueMap\""},
      {"repeated key",
       {"build", Put("m.json", R"({"points": [{"key": "A"}, {"key": "A"}]})"), "-o", Path("o")},
       1,
       "points[1].key: repeats an earlier key"},
      {"unknown version",
       {"build", Put("v.json", R"({"version": 99})"), "-o", Path("o")},
       1,
       "v.json: the written file does not read back"},
      {"no output", {"build", Put("n.json", "{}")}, 2, "build needs -o FILE"},
      {"unknown command", {"print", good}, 2, "unknown command print"},
  };
  for (const Row& row : rows) {
    ToolRun run = Tool(row.args);
    EXPECT_EQ(run.code, row.code) << row.label << ": " << run.err;
    // `message` is a part of the output, so a row states the path or field that matters and leaves
    // out the rest.
    EXPECT_NE(run.err.find(row.message), std::string::npos) << row.label << ": " << run.err;
  }
  // The build rows that give an output share this one path, so a single check after the loop
  // covers them together.
  EXPECT_FALSE(fs::FileExists(Path("o")));
}

TEST_F(ZeltoProjectTest, ValuesAVersionCannotHoldAreReported) {
  // A version-13 column always reads with the histogram switched off.
  std::string json =
      Put("w.json", R"({"grid": {"columns": [{}, {"version": 13, "histogramDisabled": 0}]}})");
  // The version-13 column asks for 0 but reads back as 1, which gives the text "0 -> 1". The file
  // is still written, so this is a warning with exit code 0.
  ToolRun build = Tool({"build", json, "-o", Path("w.zlt")});
  EXPECT_EQ(build.code, 0);
  EXPECT_NE(build.err.find("warning: grid.columns[1].histogramDisabled: 0 -> 1"), std::string::npos)
      << build.err;
}

TEST_F(ZeltoProjectTest, CodePageTextSurvives) {
  auto p = CarProject();
  // Index 1 is Make. The three bytes are Latin-1 letters and do not form valid UTF-8, so they
  // cannot stand in JSON as they are.
  p->grid.columns[1]->heading = "Marke \xE4\xF6\xFC";
  std::string file = Put("cp.zlt", ProjectFileBytes(*p));
  ToolRun dump = Tool({"dump", file, "--with-secrets"});
  ASSERT_EQ(dump.code, 0);
  Json json = Json::parse(dump.out);
  // The dump wraps such text in an object with a "latin1" member and encodes each byte as UTF-8:
  // E4 becomes C3 A4, F6 becomes C3 B6 and FC becomes C3 BC.
  EXPECT_EQ(json["grid"]["columns"][1]["heading"]["latin1"], "Marke \xC3\xA4\xC3\xB6\xC3\xBC");
  ASSERT_EQ(Tool({"build", Put("cp.json", dump.out), "-o", Path("cp2.zlt")}).code, 0);
  // Build has to turn the two-byte forms back into single bytes; one left as it is would make the
  // files differ.
  EXPECT_EQ(*fs::ReadFile(Path("cp2.zlt")), *fs::ReadFile(file));
}

// Each enumerated field of a column, given a word or code outside its table, stops build and
// apply with a message naming the column, the field, the word and the accepted words.
TEST_F(ZeltoProjectTest, WordsOutsideTheNameTablesAreRefused) {
  // Made once and parsed again for each row, so an edit never carries over. The password has to be
  // included, since build refuses a dump that left it out.
  const std::string dump =
      Tool({"dump", Put("cars.zlt", ProjectFileBytes(*CarProject())), "--with-secrets"}).out;
  struct Row {
    std::string label;
    std::string column;  // a column's name; its index in the car project below
    std::string field;
    // Held as JSON because some fields take words and others take numbers.
    Json value;
    std::string message;  // "" for a control row that builds
  } rows[] = {
      {"control: known words", "Price", "targetKindName", "more is best", ""},
      {"control: no format", "Price", "formatName", "", ""},
      {"control: no target kind (none)", "Make", "targetKindName", "", ""},
      {"target kind", "Price", "targetKindName", "Bigger is Best",
       "column \"Price\": targetKindName \"Bigger is Best\" is not a target kind; accepted: "
       "\"Target is Best\", \"More is Best\", \"Less is Best\", \"SUB STRING LOOKUP\", "
       "\"STRING LOOKUP\", \"ZIP CODE\", \"NONE\""},
      {"format", "Price", "formatName", "Money",
       "column \"Price\": formatName \"Money\" is not a format; accepted: \"General Number\", "
       "\"Currency\", \"Fixed\", \"Standard\", \"Percent\", \"Scientific\", \"Date & Time\", "
       "\"Date\", \"Time\", or \"\" for the column's default"},
      {"importance", "Mileage", "importance", 200,
       "column \"Mileage\": importance 200 is not an importance; accepted: 0 (reads as 8) to 100, "
       "1 (Least), 4 (Little), 8 (Some), 16 (Very), 32 (Most)"},
      {"display mode", "Mileage", "tableDisplayMode", 3,
       "column \"Mileage\": tableDisplayMode 3 is not a display mode; accepted: 0 (hidden), "
       "1 (always shown), 2 (shown when it has a target)"},
      {"link kind", "FirstRegistered", "linkKind", 81,
       "column \"FirstRegistered\": linkKind 81 is not a link kind; accepted: 77 (no link), "
       "78 (value link), 79 (address and value link), 80 (row-detail link)"},
      {"operator", "Mileage", "operatorCode", 6,
       "column \"Mileage\": operatorCode 6 is not an operator; accepted: 0 (EQUAL), 1 (NOTEQUAL), "
       "2 (GREATERTHAN), 3 (GREATERTHANEQUAL), 4 (LESSTHAN), 5 (LESSTHANEQUAL)"},
  };
  // Has to follow the column order of CarProject. The empty name stands for the rank column.
  const std::vector<std::string> order = {"", "Make", "Price", "FirstRegistered", "Mileage"};
  for (const Row& row : rows) {
    // The distance from the start is the column index: "Price" gives 2. A name not in `order`
    // would give 5, one past the last column, so a new row must use a listed name.
    const std::size_t index = std::find(order.begin(), order.end(), row.column) - order.begin();
    Json project = Json::parse(dump);
    project["grid"]["columns"][index][row.field] = row.value;
    const std::string projectPath = Put("p.json", project.dump(2));
    const std::string zlt = Path("out.zlt");
    // First way in: the complete project with one field replaced.
    ToolRun build = Tool({"build", projectPath, "-o", zlt});

    // Second way in: a design holding just the column's name and the changed field, which apply
    // merges into the unedited dump. Json::array states that the outer braces are a list, where
    // plain braces could be read as an object.
    Json design = {
        {"grid", {{"columns", Json::array({{{"name", row.column}, {row.field, row.value}}})}}}};
    const std::string designPath = Put("design.json", design.dump());
    const std::string merged = Path("merged.json");
    ToolRun apply = Tool({"apply", Put("base.json", dump), designPath, "-o", merged});
    if (row.message.empty()) {
      EXPECT_EQ(build.code, 0) << row.label << ": " << build.err;
      EXPECT_EQ(apply.code, 0) << row.label << ": " << apply.err;
    } else {
      // Both commands must refuse with the same message and leave no output.
      EXPECT_EQ(build.code, 1) << row.label;
      EXPECT_NE(build.err.find(row.message), std::string::npos) << row.label << ": " << build.err;
      EXPECT_FALSE(fs::FileExists(zlt)) << row.label;
      EXPECT_EQ(apply.code, 1) << row.label;
      EXPECT_NE(apply.err.find(row.message), std::string::npos) << row.label << ": " << apply.err;
      EXPECT_FALSE(fs::FileExists(merged)) << row.label;
    }
    // A control row leaves both outputs behind; without this step a later refused row would find
    // them and fail its check that no file exists.
    fs::DiscardFile(zlt);
    fs::DiscardFile(merged);
  }
}

// check: a value map and a row-detail page missing beside the project, and a template and report
// form naming columns the project lacks, are warnings (exit 0); an unknown word is an error.
// (The database part of check is tested with real data sources in design_commands_test.cc.)
TEST_F(ZeltoProjectTest, CheckNamesMissingFilesAndUnknownWords) {
  const std::string zlt = Put("cars.zlt", ProjectFileBytes(*CarProject()));
  // Rank is accepted although that column has no name, and Colour and colour count as one unknown
  // column, reported once in its first spelling.
  Put("list.htz",
      "{Zelto BeginDetail}{Zelto Column Make} {Zelto Column Rank Display=Score} "
      "{Zelto Column Colour} {Zelto Column colour}{Zelto EndDetail}");
  // Mixes the tag spellings, with underscore and with space. "mileage" matches Mileage, since
  // column names are compared without regard to case, so only Engine is unknown.
  Put("card.htz", "{ZELTO_Column=Price} {ZELTO Column=Engine WIDTH=4} {ZELTO Column=mileage}");
  ToolRun check = Tool({"check", zlt, "--no-database"});
  EXPECT_EQ(check.code, 0) << check.err;
  // Compares the whole output, so order counts: first the files the columns name, in column order,
  // then the templates, with card.htz ahead of list.htz although it was written later. Findings go
  // to standard output, not to the error stream.
  EXPECT_EQ(
      check.out,
      zlt + ": warning: column \"Make\": value map \"makes.zlm\" is not in " + dir_ + "\n" + zlt +
          ": warning: column \"FirstRegistered\": row-detail page \"offer.htm\" is not in " + dir_ +
          "\n" + zlt +
          ": warning: card.htz: names column \"Engine\", which the project does not have\n" + zlt +
          ": warning: list.htz: names column \"Colour\", which the project does not have\n");

  // The same project as JSON, with the files beside it and one unknown word.
  Put("makes.zlm", MapDocumentBytes(MakesMap()));
  Put("offer.htm", "<p>{ZELTO Column=Make}</p>");
  // Both templates name unknown columns and would keep the next run from reporting no problems.
  fs::DiscardFile(Path("list.htz"));
  fs::DiscardFile(Path("card.htz"));
  ToolRun clean = Tool({"check", zlt, "--no-database"});
  EXPECT_EQ(clean.code, 0);
  EXPECT_EQ(clean.out, zlt + ": no problems found\n");
  Json project = Json::parse(Tool({"dump", zlt}).out);
  // Index 2 is Price, as in CarProject.
  project["grid"]["columns"][2]["targetKindName"] = "Bigger is Best";
  const std::string json = Put("cars.json", project.dump(2));
  ToolRun bad = Tool({"check", json, "--no-database"});
  EXPECT_EQ(bad.code, 1);
  // The error must open the output. The dump was taken without its password, and that must not be
  // reported ahead of the unknown word.
  EXPECT_EQ(bad.out.rfind(json + ": error: column \"Price\": targetKindName \"Bigger is Best\"", 0),
            0u)
      << bad.out;
  // A missing argument is a usage error, 2, while a named file that does not exist gives 1.
  EXPECT_EQ(Tool({"check"}).code, 2);
  EXPECT_EQ(Tool({"check", Path("none.zlt"), "--no-database"}).code, 1);
}

// A project built where the files it names are not yet warns of each, and is written.
TEST_F(ZeltoProjectTest, BuildWarnsOfFilesMissingBesideTheProject) {
  const std::string json =
      Put("cars.json",
          Tool({"dump", Put("c.zlt", ProjectFileBytes(*CarProject())), "--with-secrets"}).out);
  ToolRun build = Tool({"build", json, "-o", Path("cars.zlt")});
  EXPECT_EQ(build.code, 0);
  // The whole error stream is compared, so a further warning would fail the test. Both lines name
  // the directory of the output file.
  EXPECT_EQ(build.err,
            "zelto-project: warning: column \"Make\": value map \"makes.zlm\" is not in " + dir_ +
                "\nzelto-project: warning: column \"FirstRegistered\": row-detail page "
                "\"offer.htm\" is not in " +
                dir_ + "\n");
  EXPECT_TRUE(fs::FileExists(Path("cars.zlt")));
}

// A value map written the short way (only its points, of the newest or an older version) builds
// without a warning: the trailing fields it leaves out are those the file holds.
TEST_F(ZeltoProjectTest, ShortValueMapsBuildWithoutWarnings) {
  // The piece brings its own comma and space, so the JSON stays valid with it and without it. The
  // first pass gives no version and so means the newest; the second asks for version 2.
  for (const std::string& version : {std::string(), std::string("\"version\": 2, ")}) {
    const std::string json = Put("m.json", "{\"file\": \"valueMap\", " + version +
                                               "\"points\": [{\"key\": \"RED\", \"x\": 4000, "
                                               "\"y\": 1000, \"listFlag\": 0}]}");
    ToolRun build = Tool({"build", json, "-o", Path("colours.zlm")});
    EXPECT_EQ(build.code, 0) << version;
    // For a value map Build makes no project object and skips the design warnings, so text here
    // could only come from building the bytes.
    EXPECT_EQ(build.err, "") << version;
  }
}

}  // namespace
}  // namespace zelto
