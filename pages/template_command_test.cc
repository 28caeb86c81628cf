// The Template command over a small SQLite table of 25 cars (and PostgreSQL for the SQL tag):
// template snippets against their exact output.
#include "pages/template_command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cgi/request_intake.h"
#include "cgi/response.h"
#include "cgi/server_request.h"
#include "engine/sql_types.h"
#include "model/map_document.h"
#include "model/map_document_writer.h"
#include "model/project_fixtures.h"
#include "model/project_writer.h"
#include "model/zelto_column.h"
#include "model/zelto_doc.h"
#include "pages/template_page.h"
#include "platform/cgi_environment.h"
#include "platform/file_system.h"
#include "tests/db/db_test.h"

namespace zelto {
namespace {

using dbtest::Driver;

// The heading is built from the name, so the "Price label" in the label and notice cases comes
// from here. Importance 8 is what the Targets case reads back as "Some" when the request holds no
// RI_PRICE.
std::shared_ptr<CZeltoColumn> Column(const char* name, const char* type, int sqlType,
                                     const char* kind) {
  return testing::TestColumn({.name = name,
                              .heading = std::string(name) + " label",
                              .dataTypeName = type,
                              .sqlType = sqlType,
                              .targetKindName = kind,
                              .precision = CZeltoColumn::kPrecisionNone,
                              .importance = 8,
                              .exponent = 1.0,
                              .nullScore = 0,
                              .displayFlags = 7});
}

// The answer of one template request: header, extra header (the cookie) and body.
struct Answer {
  std::string header;
  // The request's extra header as it stands: the whole Set-Cookie line with its newline, or empty
  // when the page set no cookie.
  std::string cookie;
  std::string body;
};

// Googletest calls SetUp before each test, so each one starts from a freshly filled table and
// rewritten project files. The SQL tests can therefore change rows without disturbing the others.
class TemplateCommandTest : public dbtest::DbTest {
 protected:
  // Builds three layers that must agree: the table, the project that describes its columns, and
  // the files and configuration that let a request find the project. The ASSERT forms stop the
  // setup at the first failure, since the later steps need the earlier ones.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenDataSource("template"));
    // The name is kept in a member because the SQL tag tests write it into their own statements.
    table_ = dbtest::UniqueTableName("cars");
    const std::string insert = dbtest::InsertRows(table_, 25, [](int id) {
      // The make follows from id % 3: car 1 is a Ford, 2 a Fiat, 3 an Opel, and cars 4 and 7 are
      // Fords again. The expected makes in the tests below rest on this.
      const char* makes[] = {"Opel", "Ford", "Fiat"};
      std::string url = id == 1 ? "'intranet'" : id == 2 ? "'docs/a.htm'" : "NULL";
      return "(" + std::to_string(id) + ",'" + makes[id % 3] + "'," + std::to_string(1000 * id) +
             "," + url + ")";
    });
    // The price column's type is spelled differently for the two databases; the rest of the
    // statement is shared. An empty result from ExecuteSql is the success case.
    ASSERT_EQ(dbtest::ExecuteSql(
                  source_, {"CREATE TABLE " + table_ + " (Id INTEGER, Make VARCHAR(20), Price " +
                                (sqlite() ? "DOUBLE" : "float8") + ", Url VARCHAR(40))",
                            insert}),
              "");

    CR7zeltoDoc project;
    // Several blocks, such as the one with KeyColumn=Id Key=7, run without a target in the request
    // and still expect a row.
    project.searchWithoutTargets = 1;
    ReadFrom(project, table_);
    // The page size when neither the request nor a tag sets one. It equals the number of cars, so
    // the keys cookie of such a page is expected to list all 25.
    project.grid.rowLimit = 25;
    auto rank = std::make_shared<CZeltoColumn>();
    rank->displayFlags = 7;
    rank->linkKind = kLinkDetailKind;
    rank->linkColumnName = "Id";
    rank->detailPageName = "detail.htz";
    // Order matters for columns named by index: "Column 1" is expected to give the make, which
    // fits counting from 0 with Id first and this Rank column left out.
    project.grid.columns.push_back(rank);
    project.grid.columns.push_back(Column("Id", "NUMERIC", sqltype::kInteger, "NONE"));
    auto make = Column("Make", "TEXT", sqltype::kVarchar, "STRING LOOKUP");
    // Names the map file written into the project's folder below; the ValueMapList case draws its
    // options from it.
    make->valueMapName = "makes.zlm";
    make->importance = 16;
    project.grid.columns.push_back(make);
    auto price = Column("Price", "NUMERIC", sqltype::kDouble, "Target is Best");
    // The range is 24000 wide. With PRICE=1000, car 13 is 12000 away, half the range, so the sized
    // bar with START=12 expects 40 of its 80 pixels.
    price->minimum.setNumber(1000);
    price->maximum.setNumber(25000);
    // Together with the precision of 1 this makes the price 1000 appear as "1000.0", while
    // Display=Target still shows the target as the plain "1000".
    price->formatName = "Fixed";
    price->precision = 1;
    project.grid.columns.push_back(price);
    auto url = Column("Url", "TEXT", sqltype::kVarchar, "NONE");
    url->importance = 0;
    project.grid.columns.push_back(url);
    // The lowest scores of the three grades. Car 1 scores 100 against PRICE=1000 and gets
    // grade1.gif; car 21 is 20000 of 24000 away, scores about 17 and falls to grade3.gif.
    project.grades = testing::TestGrades({80, 50, 0});
    CMapDocument makes_map;
    for (const char* key : {"Fiat", "Ford", "Opel"})
      makes_map.points.insert(MapPoint{key, 0, 0, 0});

    // The driver's name is part of the path, so runs on different databases keep separate files.
    // The project directory lies one level below base_, which leaves base_ itself as a place
    // outside it for the refusal cases.
    base_ = dbtest::ScratchDir() + "/template_" + dbtest::DriverName(driver());
    projects_ = base_ + "/projects";
    ASSERT_TRUE(fs::CreateDirectories(projects_ + "/Cars"));
    ASSERT_TRUE(fs::WriteFileAtomic(projects_ + "/Cars/cars.zlt", ProjectFileBytes(project)));
    ASSERT_TRUE(fs::WriteFileAtomic(projects_ + "/Cars/makes.zlm", MapDocumentBytes(makes_map)));
    // The same project under a name with a blank, for the image case that must carry the name
    // through a link: it is expected back as "my+cars".
    ASSERT_TRUE(fs::WriteFileAtomic(projects_ + "/Cars/my cars.zlt", ProjectFileBytes(project)));
    // Changed only after the good copies are written, so broken.zlt differs from them in its data
    // source alone and a request for it fails when it connects.
    project.grid.connection.dataSource = "no_such_dsn";
    ASSERT_TRUE(fs::WriteFileAtomic(projects_ + "/Cars/broken.zlt", ProjectFileBytes(project)));
    ASSERT_NO_FATAL_FAILURE(dbtest::UseConfiguration(base_ + "/zelto.conf", projects_));
    ::unsetenv("SCRIPT_NAME");
  }

  // Writes `text` as Cars/t.htz and runs "Template&Page=t&Project=Cars/cars&" + parameters.
  Answer Run(const std::string& text, const std::string& parameters,
             const std::string& project = "Cars/cars") {
    // Without a project the template goes to the top of the project directory. It stays on disk
    // after the run, and a t.htz there is preferred to Cars/t.htz, so a test that mixes both kinds
    // must discard it. EXPECT is used because ASSERT can't return from a function that gives a
    // value.
    EXPECT_TRUE(
        fs::WriteFileAtomic(projects_ + (project.empty() ? "/t.htz" : "/Cars/t.htz"), text));
    // The case's own parameters come last, so a case can name another project: in the second image
    // case the later Project is the one expected in the link.
    return RunRequest("Page=t" + (project.empty() ? "" : "&Project=" + project) +
                      (parameters.empty() ? "" : "&" + parameters));
  }

  // Runs a request as given, without writing a template first, for cases where the Page is
  // missing, refused or already on disk.
  Answer RunRequest(const std::string& parameters) {
    CServerRequest request;
    // Starts from the settings as read and changes one switch, so the rest of the configuration
    // still holds. Without the flag the request's settings aren't touched here.
    if (writingSqlTags_) {
      ServerSettings settings = ReadServerSettings();
      settings.administrator.writingSqlTags = true;
      request.SetSettings(settings);
    }
    // SetUp clears SCRIPT_NAME, and the expected paging and image links start with this name.
    request.programName = "ZeltoSrv.exe";
    ParseParameters(parameters, request.parameters);
    CResponse response;
    TemplateCommand(request, response);
    // The body is copied into a string of its own because the response ends with this function.
    return {response.Header(), request.extraHeader, std::string(response.Body())};
  }

  static constexpr int kLinkDetailKind = 80;
  std::string table_;
  std::string base_;
  std::string projects_;
  bool writingSqlTags_ = false;  // the administrator's "Writing SQL Tags"
};

// One row of a table test: the template text, the parameters added after Page and Project, and the
// exact body. The label only shows up in a failure message.
struct Snippet {
  const char* label;
  const char* text;
  const char* parameters;
  // Compared with the whole body, so an empty string demands that the page writes nothing at all.
  const char* expected;
};

// Covers tags that need little or nothing from the search: values taken from the request,
// conditions, debug modes and errors. Most error cases set DEBUG=Display, because without a debug
// mode a failed tag leaves no text, as "a{Zelto Bogus}b" giving "ab" shows.
TEST_P(TemplateCommandTest, TextAndControlTags) {
  // Points the expected texts rely on: in Comment mode a ">" inside the tag becomes a blank, so
  // that it can't end the comment early. QueryString finds a parameter sent as "city" under CITY
  // but not under city. A tag in a skipped branch isn't run: "Column Nope" reports no error after
  // an If on "(None)". KEY=%253Cb%253E is decoded twice, to "<b>", and then escaped for the page.
  const Snippet snippets[] = {
      {"no tag: copied", "<p>plain</p>\n", "", "<p>plain</p>\n"},
      {"caret value", "a ^CITY^ b ^NOSUCH^", "city=Rome", "a Rome b ^NOSUCH^"},
      {"caret value escaped", "<p>^X^</p>", "X=%3Cscript%3E%22", "<p>&lt;script&gt;&quot;</p>"},
      {"tag text unescaped", "{Zelto If &quot;Colour&quot;}yes{Zelto Endif}", "COLOUR=red", "yes"},
      {"not a tag", "{not a tag}", "", "{not a tag}"},
      {"bare Zelto is tag error 1", "{Zelto}", "DEBUG=Display",
       "<br>{Zelto} Zelto Template Error: Invalid Zelto tag<br>"},
      {"unknown tag, mode 0", "a{Zelto Bogus}b", "", "ab"},
      {"unknown tag, mode 2", "{Zelto Bogus}", "DEBUG=display",
       "<br>{Zelto Bogus} Zelto Template Error: Invalid Zelto tag<br>"},
      {"unknown tag, mode 3", "{Zelto Bogus a>b}", "DEBUG=Comment",
       "<! {Zelto Bogus a b} Zelto Template Error: Invalid Zelto tag !>"},
      {"debug tag switches", "{Zelto Debug}{Zelto Debug Display}{Zelto Debug}{Zelto Debug Loud}",
       "", "NoneDisplay<br>{Zelto Debug Loud} Zelto Template Error: Invalid Zelto tag<br>"},
      {"If without name", "{Zelto If}.", "DEBUG=Display",
       "<br>{Zelto If} Zelto Template Error: No If Parameter<br>."},
      {"If on (None) skips", "{Zelto If Colour}yes{Zelto Column Nope}{Zelto Else}no{Zelto Endif}",
       "COLOUR=(None)&DEBUG=Display", "no"},
      {"If on a value", "{Zelto If Colour}yes{Zelto Else}no{Zelto Endif}", "COLOUR=red", "yes"},
      {"Page, Start, RowNum", "{Zelto Page} {Zelto Start} {Zelto RowNum}", "START=3", "t.htz 3 1"},
      {"Project written escaped", "{Zelto Project}", "", "Cars/cars"},
      {"Key and KeyColumn", "{Zelto Key 7}{Zelto Key}/{Zelto KeyColumn Id}{Zelto KeyColumn}", "",
       "7/Id"},
      {"Key missing", "{Zelto Key}", "DEBUG=Display",
       "<br>{Zelto Key} Zelto Template Error: No Key<br>"},
      {"Key from the request escaped", "{Zelto Key}", "KEY=%253Cb%253E", "&lt;b&gt;"},
      {"QueryString", "{Zelto QueryString CITY}|{Zelto QueryString city}|{Zelto QueryString}",
       "city=%3Ci%3E",
       "&lt;i&gt;|<! Invalid QueryString Variable: city !>|<! QueryString Name Variable Required "
       "!>"},
      {"QP_", "x{Zelto QP_City}{Zelto QP_None}y", "city=a%22b", "x&\"CITY\"=\"a&quot;b\"y"},
      {"Environment", "{Zelto Environment ZELTO_T}|{Zelto Environment ZELTO_NONE}", "",
       "&lt;v&gt;|<! Invalid Environment Variable: ZELTO_NONE !>"},
      {"Parameters", "{Zelto Parameters}", "A=%3C", "A=&lt;, PAGE=t, PROJECT=Cars/cars"},
      {"Rows tag and unknown shared parameter", "{Zelto Project=Other Bogus=1}", "DEBUG=Display",
       "<br>{Zelto Project=Other Bogus=1} Zelto Template Error: Unknown parameters: "
       "\"BOGUS=1\"<br>"},
      {"bad Rows", "{Zelto BeginDetail Rows=0}", "DEBUG=Display",
       "<br>{Zelto BeginDetail Rows=0} Zelto Template Error: Invalid 'Rows' parameter value<br>"},
      {"EndDetail without BeginDetail", "{Zelto EndDetail}", "DEBUG=Display",
       "<br>{Zelto EndDetail} Zelto Template Error: Invalid or missing BeginDetail tag<br>"},
      {"nested BeginDetail", "{Zelto BeginDetail Rows=1}{Zelto BeginDetail}{Zelto EndDetail}",
       "DEBUG=Display",
       "<br>{Zelto BeginDetail} Zelto Template Error: BeginDetail tags may not be nested<br>"},
  };
  ::setenv("ZELTO_T", "<v>", 1);
  // Each case overwrites the same t.htz, so the cases are independent of each other's text but
  // must run one after another.
  for (const Snippet& s : snippets) {
    Answer answer = Run(s.text, s.parameters);
    EXPECT_EQ(answer.body, s.expected) << s.label;
  }
}

// The listing of the whole environment leaves out the visitor's credentials and cookies.
TEST_P(TemplateCommandTest, EnvironmentListingHoldsNoSecrets) {
  ::setenv("ZELTO_T", "<v>", 1);
  ::setenv("HTTP_COOKIE", "ZeltoKeys=|1|; session=cookie-secret", 1);
  ::setenv("HTTP_AUTHORIZATION", "Basic YXV0aC1zZWNyZXQ=", 1);
  // Both pages must run before the two HTTP variables are unset, or the listing would have nothing
  // to leave out.
  const std::string body = Run("{Zelto Environment}", "").body;
  const std::string named = Run("{Zelto Environment ZELTO_T}", "").body;
  ::unsetenv("HTTP_COOKIE");
  ::unsetenv("HTTP_AUTHORIZATION");
  // Shows that the listing really lists variables, each escaped and on a line of its own; without
  // this check an empty page would pass the loop below.
  EXPECT_NE(body.find("ZELTO_T=&lt;v&gt;<br>\n"), std::string::npos) << body;
  EXPECT_EQ(named, "&lt;v&gt;");
  // Looks for the values as well as the variable names, so a value that turned up under another
  // name would also be noticed.
  for (const char* secret :
       {"cookie-secret", "YXV0aC1zZWNyZXQ", "HTTP_COOKIE", "HTTP_AUTHORIZATION"}) {
    EXPECT_EQ(body.find(secret), std::string::npos) << secret;
  }
}

// START counts rows from 0 while the Rank column shows them from 1, so START=2 gives rank "3".
// Cases without PRICE but with DEBUG=Display check the message for a column that lacks what the
// display asks for, such as a target or a value map.
TEST_P(TemplateCommandTest, ColumnDisplays) {
  // PRICE=1000: car 1 is the best row (rank 100), car 2 next.
  const Snippet snippets[] = {
      {"value", "{Zelto Column Price}", "PRICE=1000", "1000.0"},
      {"name in quotes", "{Zelto Column \"Price\"}", "PRICE=1000", "1000.0"},
      {"value by index", "{Zelto Column 1}", "PRICE=1000", "Ford"},
      {"rank value is the row number", "{Zelto Column Rank}", "PRICE=1000&START=2", "3"},
      {"score", "{Zelto Column Price Display=Score}", "PRICE=1000", "100"},
      {"score without target", "{Zelto Column Price Display=Score}", "DEBUG=Display",
       "<br>{Zelto Column Price Display=Score} Zelto Template Error: The column has no target<br>"},
      {"rank score", "{Zelto Column Rank Display=Score}", "PRICE=1000", "100"},
      {"bar", "{Zelto Column Price Display=Bar Orientation=vertical}", "PRICE=1000",
       "<IMG SRC='/ZeltoGraphics/dot_red.gif' HEIGHT=10 WIDTH=50>"},
      {"bar sized", "{Zelto Column Price Display=Bar Width=80 Color=blue}", "PRICE=1000&START=12",
       "<IMG SRC='/ZeltoGraphics/dot_blue.gif' HEIGHT=10 WIDTH=40>"},
      {"icon", "{Zelto Column Price Display=Icon BORDER=0}", "PRICE=1000",
       "<IMG SRC=\"/ZeltoIcons/grade1.gif\" BORDER=0>"},
      {"icon of the last grade", "{Zelto Column Price Display=Icon}", "PRICE=1000&START=20",
       "<IMG SRC=\"/ZeltoIcons/grade3.gif\" >"},
      {"anchor", "{Zelto Column Url Display=Anchor Link=\"Home page\"}", "PRICE=1000",
       "<a href=http://intranet>Home page</a>"},
      {"anchor without value", "{Zelto Column Url Display=Anchor}", "PRICE=1000&START=4", ""},
      {"link column", "{Zelto Column Make LinkColumn=Url}", "PRICE=1000&START=1",
       "<a href=http:docs/a.htm>Fiat</a>"},
      {"target", "{Zelto Column Price Display=Target}", "PRICE=1000", "1000"},
      {"no target", "{Zelto Column Make Display=Target}", "DEBUG=Display",
       "<br>{Zelto Column Make Display=Target} Zelto Template Error: Column 'Make' has no "
       "target<br>"},
      {"importance after the request", "{Zelto Column Make Display=Importance}", "RI_MAKE=Least",
       "Least"},
      {"format and precision",
       "{Zelto Column Price Display=Format}/{Zelto Column Price "
       "Display=Precision}",
       "", "Fixed/1"},
      {"name and label", "{Zelto Column price Display=Name}/{Zelto Column Price Display=Label}", "",
       "Price/Price label"},
      {"data type", "{Zelto Column Make Display=DataType}", "", "SQL_VARCHAR"},
      {"value map list", "{Zelto Column Make Display=ValueMapList}", "MAKE=ford",
       "<select name=\"Make\"><option>(None)\n<option>Fiat<option selected>Ford<option>Opel"
       "</select>"},
      {"no value map", "{Zelto Column Price Display=ValueMapList}", "DEBUG=Display",
       "<br>{Zelto Column Price Display=ValueMapList} Zelto Template Error: The 'Price' column "
       "has no value map<br>"},
      {"rank column display", "{Zelto Column Rank Display=Label}", "DEBUG=Display",
       "<br>{Zelto Column Rank Display=Label} Zelto Template Error: Invalid Display parameter for "
       "the Rank column<br>"},
      {"bad display word", "{Zelto Column Price Display=Huge}", "DEBUG=Display",
       "<br>{Zelto Column Price Display=Huge} Zelto Template Error: Invalid value 'Huge' in "
       "Display "
       "parameter<br>"},
      {"no column name", "{Zelto Column}", "DEBUG=Display",
       "<br>{Zelto Column} Zelto Template Error: A Column Name is required<br>"},
      {"unknown column", "{Zelto Column Nope}", "DEBUG=Display",
       "<br>{Zelto Column Nope} Zelto Template Error: The Column 'NOPE' is not in the Zelto "
       "project<br>"},
      {"image", "{Zelto Column Photo Display=Image KeyColumn=Id Altsrc=none.gif WIDTH=40}",
       "PRICE=1000", ""},
      {"image without key column", "{Zelto Column Make Display=Image}", "DEBUG=Display",
       "<br>{Zelto Column Make Display=Image} Zelto Template Error: KeyColumn parameter required "
       "for Display=Image<br>"},
      {"image", "{Zelto Column Make Display=Image KeyColumn=Id Altsrc=none.gif WIDTH=40}",
       "PRICE=1000&Project=Cars/my%2520cars",
       "<img src='ZeltoSrv.exe?Binary&Project=Cars/my+cars&BinaryColumn=MAKE&KeyColumn=ID&Key=1"
       "&ALTSRC=none.gif' WIDTH=40>"},
      {"image key column not in the project", "{Zelto Column Make Display=Image KeyColumn=Nope}",
       "DEBUG=Display",
       "<br>{Zelto Column Make Display=Image KeyColumn=Nope} Zelto Template Error: The current "
       "KeyColumn (NOPE) in not in the Zelto Project<br>"},
      {"targets", "{Zelto Targets Importance}", "PRICE=1000&MAKE=Ford&RI_MAKE=Most",
       "MAKE='Ford'(Most), PRICE=1000(Some)"},
      {"no notices", "{Zelto Notices}", "PRICE=1000", ""},
      {"notices", "{Zelto Notices}", "PRICE=cheap&MAKE=Ford",
       "<div class=\"zelto-notice\">Price label: \"cheap\" is not a number, so it was left "
       "out.</div>\n"},
  };
  // Two cases above depend on ignoring case: "Column price" is answered with the project's
  // spelling "Price", and MAKE=ford selects the option "Ford".
  for (const Snippet& s : snippets) {
    Answer answer = Run(s.text, s.parameters);
    EXPECT_EQ(answer.body, s.expected) << s.label;
  }
}

// Follows one block and its four paging links over 25 rows, then the order in which request, tags
// and grid settle the start row and the page size.
TEST_P(TemplateCommandTest, DetailBlockPagedOverTwentyFiveRows) {
  const std::string block =
      "{Zelto BeginDetail}{Zelto Column Id},{Zelto EndDetail}|{Zelto First}|{Zelto Previous "
      "Link=Back}|{Zelto Next GreyLink=end}|{Zelto Last}";
  // The third page of ten: rows 20 to 24 counted from 0 are cars 21 to 25. Back leads to 20 - 10 =
  // 10. Next has nothing after 25 and writes its GreyLink; Last has no GreyLink and, with no debug
  // mode, leaves nothing. START, RI_PRICE=Some and MAKE=(None) must be missing from the links.
  Answer last = Run(block, "PRICE=1000&ROWS=10&START=20&RI_PRICE=Some&MAKE=(None)");
  EXPECT_EQ(last.body,
            "21,22,23,24,25,|<a href=ZeltoSrv.exe?Template&PAGE=t&PRICE=1000&PROJECT=Cars/cars"
            "&ROWS=10&Start=0>First</a>|<a href=ZeltoSrv.exe?Template&PAGE=t&PRICE=1000"
            "&PROJECT=Cars/cars&ROWS=10&Start=10>Back</a>|end|");
  // The first page: now First and Previous have nowhere to go and report it. Next starts at 10 and
  // Last at 10 * (24 / 10) = 20.
  Answer first = Run(block, "PRICE=1000&ROWS=10&DEBUG=Display");
  EXPECT_EQ(first.body,
            "1,2,3,4,5,6,7,8,9,10,|<br>{Zelto First} Zelto Template Error: There are no previous "
            "rows to display<br>|<br>{Zelto Previous Link=Back} Zelto Template Error: There are "
            "no previous rows to display<br>|<a href=ZeltoSrv.exe?Template&DEBUG=Display"
            "&PAGE=t&PRICE=1000&PROJECT=Cars/cars&ROWS=10&Start=10>Next</a>|<a "
            "href=ZeltoSrv.exe?Template&DEBUG=Display&PAGE=t&PRICE=1000&PROJECT=Cars/cars"
            "&ROWS=10&Start=20>Last</a>");
  // Rows and Start from tags; a tag's Start wins over START, ROWS over Rows.
  EXPECT_EQ(Run("{Zelto BeginDetail Rows=3 Start=5}{Zelto Column Id},{Zelto EndDetail}",
                "PRICE=1000&START=1")
                .body,
            "6,7,8,");
  // The Rows tag comes first and sets 2; the block's Rows=3 finds a page size already there and is
  // passed over.
  EXPECT_EQ(Run("{Zelto Rows 2}{Zelto BeginDetail Rows=3}{Zelto Column Id},{Zelto EndDetail}",
                "PRICE=1000")
                .body,
            "1,2,");
  EXPECT_EQ(
      Run("{Zelto BeginDetail Rows=3}{Zelto Column Id},{Zelto EndDetail}", "PRICE=1000&ROWS=4")
          .body,
      "1,2,3,4,");
  // Without any rows setting the grid's 25 rows per page.
  EXPECT_EQ(Run("{Zelto BeginDetail Start=22}{Zelto RowNum},{Zelto EndDetail}", "PRICE=1000").body,
            "23,24,25,");
  // The key restriction: one row.
  EXPECT_EQ(
      Run("{Zelto BeginDetail KeyColumn=Id Key=7}{Zelto Column Make}{Zelto EndDetail}", "").body,
      "Ford");
}

// A detail block that asks for what the search already ran with (the Targets tag ran it) takes
// its rows instead of searching again, with the project loaded once; a block that asks for
// another start row searches again. The page reads the same either way, its notices listed once.
TEST_P(TemplateCommandTest, OneSearchForADetailBlockThatAsksNothingNew) {
  struct Case {
    const char* label;
    const char* block;  // the BeginDetail tag's parameters
    // Whether the block must search anew, which also loads the project again.
    bool again;
    const char* rows;
  } cases[] = {
      {"nothing new", "", false, "3,4,5,"},
      {"the same start row", "Start=2", false, "3,4,5,"},
      {"another start row", "Start=4", true, "5,6,7,"},
  };
  // Each case is checked twice: first on a TemplatePage built by hand, where the reuse can be seen
  // in its state, then on whole pages, where it must not be seen.
  for (const Case& c : cases) {
    CServerRequest request;
    request.programName = "ZeltoSrv.exe";
    // With the price read as 2000 the ranking is 2, 1, 3, 4, 5, 6, 7 and so on, as cars 1 and 3
    // are equally far away. Start 2 therefore gives 3, 4, 5 and start 4 gives 5, 6, 7.
    ParseParameters("Page=t&Project=Cars/cars&PRICE=2000x&ROWS=3&START=2", request.parameters);
    CResponse response;
    TemplatePage page(request, response);
    // RenderTemplateText, which reads the page parameters, isn't called here, so the project, page
    // size and start row are set by hand to match the request above.
    page.search.projectName = "Cars/cars";
    page.search.rowsToShow = 3;
    page.search.startRow = 2;
    ASSERT_EQ(page.RunSearch(), kTagDone) << c.label;  // as the Targets tag runs it
    // A marker on the loaded project: it survives as long as the same load is used and is gone
    // after a new one.
    request.project->pageTitle = "loaded once";
    // A block that takes over the earlier rows must still go back to its start row; the two checks
    // on currentRow and currentRank would fail if this 7 were left.
    page.currentRow = 7;  // where a block before this one left it
    TemplateText tag;
    // Holds only the text after the tag's word; the word itself is passed to the handler
    // separately.
    tag.Load(c.block);
    ASSERT_EQ(BeginDetailTag(page, tag, "BeginDetail"), kTagDone) << c.label;
    EXPECT_EQ(request.project->pageTitle != "loaded once", c.again) << c.label;
    EXPECT_EQ(page.currentRow, page.search.startRow) << c.label;
    EXPECT_EQ(page.currentRank, request.engine->GoToRow(page.search.startRow).rank) << c.label;

    const std::string block =
        "{Zelto BeginDetail " + std::string(c.block) + "}{Zelto Column Id},{Zelto EndDetail}";
    const char* parameters = "PRICE=2000x&ROWS=3&START=2";  // read as 2000, with a notice
    // Here the Targets tag runs the search before the block does; in `once` the block comes first
    // and nothing has run before it.
    const Answer twice = Run("{Zelto Targets}|" + block + "|{Zelto Notices}", parameters);
    const Answer once = Run(block + "|{Zelto Targets}|{Zelto Notices}", parameters);
    // The text before the first "|" is the block's output in `once`.
    EXPECT_EQ(once.body.substr(0, once.body.find('|')), c.rows) << c.label;
    const std::size_t notice = twice.body.find("\"2000x\"");
    ASSERT_NE(notice, std::string::npos) << twice.body;
    // Searching a second time must not list the same notice again.
    EXPECT_EQ(twice.body.find("\"2000x\"", notice + 1), std::string::npos) << twice.body;
    const std::string targets = twice.body.substr(0, twice.body.find('|'));
    // The Targets part is taken from this page itself; the block and the notices, which follow the
    // last "|" of `once`, must equal those of the other page.
    EXPECT_EQ(twice.body, targets + "|" + once.body.substr(0, once.body.find('|')) + "|" +
                              once.body.substr(once.body.rfind('|') + 1))
        << c.label;
    EXPECT_EQ(twice.cookie, once.cookie) << c.label;
  }
}

TEST_P(TemplateCommandTest, KeysCookieAndFailures) {
  // The template shows one Id, yet the cookie lists the keys of the 25 ranked rows in rank order,
  // nearest price first.
  Answer page = Run("{Zelto Column Id}", "PRICE=1000");
  EXPECT_EQ(page.header, "Content-type: text/html");
  EXPECT_EQ(
      page.cookie,
      "Set-Cookie: ZeltoKeys=|1|2|3|4|5|6|7|8|9|10|11|12|13|14|15|16|17|18|19|20|21|22|23|24|25|; "
      "path=/; expires=\n");
  // A page with a Key tag sets no cookie although it shows a column, and neither does a page
  // without tags.
  EXPECT_EQ(Run("{Zelto Key 3}{Zelto Column Id}", "PRICE=1000").cookie, "");
  EXPECT_EQ(Run("plain", "").cookie, "");

  // No rows: the message, the block once without a row, the page goes on.
  EXPECT_EQ(
      Run("{Zelto BeginDetail KeyColumn=Id Key=99}[{Zelto Column Id}]{Zelto EndDetail}.", "").body,
      "No Records Found.[].");

  const std::string errorTail = "\n</body>\n</html>\n\n";
  const std::string errorHead =
      "<html><head>\n<title>Zelto</title>\n</head>\n<body>\n<b>Zelto Server error</b>:<br>\n";
  // The stored error after a failed connection: text so far, the error page, no cookie.
  Answer broken = Run("before{Zelto Column Id}after", "", "Cars/broken");
  // The text after the failed tag is missing: a stored error ends the page, unlike a tag error,
  // after which the scan goes on.
  EXPECT_EQ(broken.body, "before" + errorHead + "Database Connection Error." + errorTail);
  EXPECT_EQ(broken.cookie, "");
  Answer unreadable = Run("a{Zelto Column Id}", "", "Cars/none%3Cx");
  EXPECT_EQ(unreadable.body,
            "a" + errorHead + "Error reading project file \"Cars/none&lt;x\"" + errorTail);
  // With no project from request or tag, a column is only a tag error; the next case supplies the
  // project by a tag and gets its row.
  EXPECT_EQ(Run("{Zelto Column Id}", "DEBUG=Display", "").body,
            "<br>{Zelto Column Id} Zelto Template Error: A {Zelto Project=ProjectName} tag is "
            "required<br>");
  EXPECT_EQ(Run("{Zelto Project=Cars/cars}{Zelto Column Id}", "PRICE=1000", "").body, "1");
  // The two runs without a project left this file at the top, where it would hide the Cars/t.htz
  // that is expected further down.
  fs::DiscardFile(projects_ + "/t.htz");

  EXPECT_EQ(RunRequest("Project=Cars/cars").body,
            errorHead + "No Page specified for Template Method" + errorTail);
  // The name has no dot, so ".htz" is added, and the message joins folder and file with
  // backslashes whatever the platform uses.
  EXPECT_EQ(RunRequest("Page=nothing&Project=Cars/cars").body,
            errorHead + "Invalid or Missing Template file: " + projects_ + "\\Cars\\nothing.htz" +
                errorTail);
  // Files outside the project directory and project files are never templates.
  ASSERT_TRUE(fs::WriteFileAtomic(base_ + "/outside.htz", "secret"));
  // outside.htz exists, so the first two paths would reach a real file if ".." were followed.
  // "cars.ZLT" checks that the ending is refused in capitals too.
  for (const char* name : {"../outside.htz", "Cars/../../outside.htz", "/etc/passwd",
                           "C:outside.htz", "Cars/cars.zlt", "cars.ZLT"}) {
    Answer refused = RunRequest(std::string("Page=") + name + "&Project=Cars/cars");
    EXPECT_EQ(refused.body.find("secret"), std::string::npos) << name;
    // The answer is the one for a missing file, so it doesn't tell whether the named file exists.
    EXPECT_NE(refused.body.find("Invalid or Missing Template file: "), std::string::npos) << name;
  }
  // The page name comes from the request and must be escaped inside the message.
  EXPECT_NE(RunRequest("Page=%3Cb%3E&Project=Cars/cars").body.find("Cars\\&lt;b&gt;"),
            std::string::npos);
  // The project directory first, then the project's own folder.
  ASSERT_TRUE(fs::WriteFileAtomic(projects_ + "/Cars/t.htz", "in the folder"));
  EXPECT_EQ(RunRequest("Page=t&Project=Cars/cars").body, "in the folder");
  ASSERT_TRUE(fs::WriteFileAtomic(projects_ + "/t.htz", "on top"));
  EXPECT_EQ(RunRequest("Page=t&Project=Cars/cars").body, "on top");
  // A copy left at the top would be found before Cars/t.htz by a later run on the same directory.
  fs::DiscardFile(projects_ + "/t.htz");
}

// A template whose SQL tags knowingly write, on a server that lets them.
TEST_P(TemplateCommandTest, SqlTagRunsOneStatementWithRequestValuesAsData) {
  // Must be set before the first Run, since RunRequest reads it for each request.
  writingSqlTags_ = true;
  // One value stands inside quotes and one outside, so both ways of placing a value in a statement
  // are covered.
  const std::string update = "{Zelto SQL \"UPDATE " + table_ + " SET Make='^M^' WHERE Id=^ID^\"}";
  // The apostrophe in O'Hara must not end the quoted text. A statement that succeeds writes
  // nothing, even with DEBUG=Display; the block after it reads the new make back.
  EXPECT_EQ(Run(update, "M=O%27Hara&ID=3&DEBUG=Display").body, "");
  EXPECT_EQ(
      Run("{Zelto BeginDetail KeyColumn=Id Key=3}{Zelto Column Make}{Zelto EndDetail}", "").body,
      "O'Hara");
  // The whole text "3 OR 1=1" is one value for Id and isn't a number, so the statement fails. Car
  // 4, still a Ford afterwards, shows that the condition wasn't read as SQL, which would have
  // changed each row.
  Answer refused = Run(update, "M=x&ID=3+OR+1%3D1&DEBUG=Display");
  EXPECT_NE(refused.body.find("Zelto Template Error: Error executing SQL statement"),
            std::string::npos)
      << refused.body;
  EXPECT_EQ(
      Run("{Zelto BeginDetail KeyColumn=Id Key=4}{Zelto Column Make}{Zelto EndDetail}", "").body,
      "Ford");
  Answer failed = Run("{Zelto SQL \"UPDATE nosuchtable SET a=1\"}", "DEBUG=Display");
  EXPECT_NE(failed.body.find("Zelto Template Error: Error executing SQL statement '"),
            std::string::npos)
      << failed.body;
  EXPECT_EQ(Run("{Zelto SQL}", "DEBUG=Display").body,
            "<br>{Zelto SQL} Zelto Template Error: No SQL<br>");
}

// Without the administrator's leave, an SQL tag that writes fails with the database's own error
// and the table stays as it was; one that only reads runs.
TEST_P(TemplateCommandTest, SqlTagThatWritesFailsOnAReadOnlySession) {
  const std::string key3 =
      "{Zelto BeginDetail KeyColumn=Id Key=3}{Zelto Column Make}{Zelto EndDetail}";
  // Fixes the starting value, so that the same block at the end proves the row unchanged.
  ASSERT_EQ(Run(key3, "").body, "Opel");
  // Changing rows, deleting them and creating a table are tried in turn, each as a request of its
  // own.
  for (const std::string& statement :
       {"UPDATE " + table_ + " SET Make='Tata' WHERE Id=3", "DELETE FROM " + table_,
        "CREATE TABLE " + table_ + "_new (A INTEGER)"}) {
    Answer refused = Run("{Zelto SQL \"" + statement + "\"}", "DEBUG=Display");
    // SQLite reports the refusal in words; PostgreSQL is recognised by 25006, its code for a write
    // in a read-only transaction.
    const std::string expected = sqlite() ? "attempt to write a readonly database" : "(25006)";
    EXPECT_NE(refused.body.find("Zelto Template Error: Error executing SQL statement '"),
              std::string::npos)
        << statement << ": " << refused.body;
    EXPECT_NE(refused.body.find(expected), std::string::npos) << statement << ": " << refused.body;
  }
  // Car 3 is still there and still an Opel, so neither the UPDATE nor the DELETE took effect.
  EXPECT_EQ(Run(key3, "").body, "Opel");
  // A statement that only reads succeeds, and its result isn't written to the page.
  EXPECT_EQ(Run("{Zelto SQL \"SELECT COUNT(*) FROM " + table_ + "\"}", "DEBUG=Display").body, "");
}

// Runs each test above once for each driver that AllDrivers gives.
INSTANTIATE_TEST_SUITE_P(Drivers, TemplateCommandTest, dbtest::AllDrivers(),
                         dbtest::DriverTestName);

}  // namespace
}  // namespace zelto
