/*
 * Pins the HTML of the search page's top and bottom by comparing it with literal text. The tests
 * build a small project from fixture columns, wrap it in a request, call the writers and then read
 * what was appended to the request's pageText. Table-driven tests take a new request for each row,
 * because both the page text and the form-wrote-targets flag stay in the request. The include-file
 * tests work on real files in a temporary directory, and their last test feeds such files through
 * both writers again.
 */
#include "pages/search_form.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "pages/table_page_fixture.h"
#include "platform/file_system.h"

namespace zelto {
namespace {

using testing::AddParameter;
using testing::PageColumn;
using testing::PageProject;
using testing::PageRequest;

// Held as a std::string so that the expected pages can join it to literals with +, which two
// character pointers do not allow.
const std::string kButton = kSearchButton;

// The whole first-visit page of a small project with every kind of input.
TEST(SearchFormTest, WholeFirstVisitPage) {
  // Price covers the text input and Colour the select. Alignment 2 gives align=right and 0 leaves
  // the attribute out. Importance 16 selects Very, while Colour keeps the fixture's importance,
  // which shows as Some.
  auto price = PageColumn("Price", "NUMERIC");
  price->showTargetInput = 1;
  price->showImportanceInput = 1;
  price->importance = 16;
  price->headingAlignment = 2;
  price->targetText = "9000";
  auto colour = PageColumn("Colour");
  colour->showTargetInput = 1;
  colour->showImportanceInput = 1;
  colour->headingAlignment = 0;
  // The choices are expected as Blue, Red although they are filled in as Red, Blue, so the page
  // does not keep the order of the list.
  colour->valueList = {"Red", "Blue"};
  colour->targetText = "red";
  auto project = PageProject({price, colour});
  // Column 0 is the rank column that PageProject puts in front of the given ones; its heading
  // decides where the button goes.
  project->column(0).heading = "Rank";
  project->pageTitle = "Cars";
  auto request = PageRequest(std::move(project));
  // The initialiser is positional: three strings, then anyTargetInput and anyImportanceInput. A
  // new field in the middle of the struct would shift the values here and in the other tests.
  SearchPageSettings settings{"", "", "/icons/", true, true};

  // The order matters, since both calls append to one page and the top leaves the table and the
  // form open for the footer to close.
  WriteSearchFormTop(*request, settings, false);
  WriteSearchFormFooter(*request, settings, false);

  // The spans follow from three shown columns: the button cell takes 1 and the title the other 2,
  // and the "Powered by" cell spans all 3. The whole text is compared, so a changed space or line
  // break fails here.
  EXPECT_EQ(request->pageText,
            "<html>\n<head>\n<title>Zelto</title>\n</head>\n<body>\n<font size -2>\n"
            "<FORM ACTION=\"ZeltoSrv.exe?Table\" METHOD=\"post\">\n"
            "<INPUT TYPE=\"hidden\" NAME=\"Project\" VALUE=\"cars.zlt\">\n"
            "<table border=1>\n"
            "<tr><th align=left colspan=1>" +
                kButton +
                "</th><th align=center colspan=2>Cars</th></tr>\n"
                "<tr><th align=center>Rank</th>\n<th align=right>Price</th>\n<th>Colour</th>\n</tr>"
                "<tr><th><font size=-1 color=\"blue\">Targets</th>"
                "<th><INPUT NAME=\"Price\" size=\"9\" value=\"9000\">\n</th>"
                "<th><SELECT NAME=\"Colour\"><OPTION>(None)\n<OPTION>Blue<OPTION SELECTED>Red"
                "</SELECT></th></tr>"
                "<tr><th><font size=-1 color=\"blue\">Importance</th>"
                "<th><SELECT NAME=\"RI_Price\"><OPTION>Least<OPTION>Little<OPTION>Some"
                "<OPTION SELECTED>Very<OPTION>Most</SELECT></th>"
                "<th><SELECT NAME=\"RI_Colour\"><OPTION>Least<OPTION>Little<OPTION SELECTED>Some"
                "<OPTION>Very<OPTION>Most</SELECT></th></tr>"
                "<tr>\n<th colspan=3 align=left> <font size=-1>...Powered by <A HREF=\"" +
                std::string(kMakerSite) +
                "\"><i>Zelto</font></A></th><tr>\n"
                "</td>\n</table>\n"
                "<INPUT TYPE= \"hidden\" NAME = \"ZltHdr2\" VALUE = \"ZltHdr2\">\n"
                "</form>\n</body>\n</html>\n");
  EXPECT_TRUE(FormWroteTargets(*request));
}

// Title and heading rows by rank heading, page title and inputs.
TEST(SearchFormTest, TitleRowCases) {
  // The button has three places: a cell of its own beside the title, the whole title row when
  // there is no title, or the rank column's heading cell when that heading is empty. With neither
  // heading nor inputs the rank column gets no heading cell at all.
  struct Row {
    const char* label;
    std::string rankHeading, title;
    bool inputs;
    std::string expected;  // from "<table border=1>\n" to the first target row
  } rows[] = {
      {"heading, title, inputs", "R", "T", true,
       "<tr><th align=left colspan=1>" + kButton +
           "</th><th align=center colspan=1>T</th></tr>\n<tr><th align=center>R</th>\n"
           "<th align=center>A</th>\n</tr>"},
      {"heading, no title, inputs", "R", "", true,
       "<tr><th align=center colspan=2>" + kButton +
           "</th></tr>\n<tr><th align=center>R</th>\n<th align=center>A</th>\n</tr>"},
      {"no heading, title, inputs", "", "T", true,
       "<tr><th align=center colspan=2>T</th></tr>\n<tr><th>" + kButton +
           "</th><th align=center>A</th>\n</tr>"},
      {"heading, title, no inputs", "R", "T", false,
       "<tr><th align=center colspan=2>T</th></tr>\n<tr><th align=center>R</th>\n"
       "<th align=center>A</th>\n</tr>"},
      {"nothing", "", "", false, "<tr><th align=center>A</th>\n</tr>"},
  };
  for (const Row& row : rows) {
    auto project = PageProject({PageColumn("A")});
    project->column(0).heading = row.rankHeading;
    project->pageTitle = row.title;
    auto request = PageRequest(std::move(project));
    SearchPageSettings settings;
    // Column A offers no importance choice itself, so these rows also show that the button follows
    // the page-wide flag and not the columns.
    settings.anyImportanceInput = row.inputs;
    WriteSearchFormTop(*request, settings, false);
    std::string page = request->pageText;
    // 17 is the length of the searched text, 16 characters and the line feed, so the slice starts
    // at the first table row.
    std::size_t start = page.find("<table border=1>\n") + 17;
    std::size_t end = page.find("<INPUT TYPE = \"hidden\">");
    // Must be fatal: with npos as the end, substr would take the whole rest of the page and hide
    // the real cause.
    ASSERT_NE(end, std::string::npos) << row.label;
    // Without target inputs the first hidden input follows the heading row directly.
    EXPECT_EQ(page.substr(start, end - start), row.expected) << row.label;
  }
}

// The value part of a text input, by type, format, precision and target.
TEST(SearchFormTest, TextInputValues) {
  // Precision 0xFFFF stands for none given. Percent multiplies by 100 and puts a space in front:
  // 0.075 becomes " 7.50" with the default two decimals and " 7.5" with precision 1. Currency
  // turns a leading minus into parentheses, working on the text, so "-<b>" loses its sign and only
  // the rest is escaped. The type matches in either case, the format name only exactly.
  struct Row {
    const char* label;
    std::string type, format;
    std::uint16_t precision;
    std::string target;
    bool minimum, maximum;
    std::string value;
  } rows[] = {
      {"text as given", "TEXT", "", 0xFFFF, "blue", false, false, "blue"},
      {"text escaped", "TEXT", "", 0xFFFF, "\"><script>x</script>", false, false,
       "&quot;&gt;&lt;script&gt;x&lt;/script&gt;"},
      {"numeric empty", "NUMERIC", "Percent", 0xFFFF, "", true, false, ""},
      {"percent, no precision", "NUMERIC", "Percent", 0xFFFF, "0.075", false, false, " 7.50"},
      {"percent, lower-case type", "numeric", "Percent", 0xFFFF, "0.075", false, false, " 7.50"},
      {"percent, precision 2", "NUMERIC", "Percent", 2, "0.075", false, false, " 7.50"},
      {"percent, precision 1", "NUMERIC", "Percent", 1, "0.075", false, false, " 7.5"},
      {"percent, precision 0", "NUMERIC", "Percent", 0, "0.5", false, false, " 50"},
      {"percent name is exact", "NUMERIC", "percent", 0xFFFF, "0.075", false, false, "0.075"},
      {"currency negative", "NUMERIC", "Currency", 0xFFFF, "-12.5", false, false, "(12.5)"},
      {"currency negative escaped", "NUMERIC", "Currency", 0xFFFF, "-<b>", false, false,
       "(&lt;b&gt;)"},
      {"currency positive", "NUMERIC", "Currency", 0xFFFF, "12.5", false, false, "12.5"},
      {"minimum", "NUMERIC", "Percent", 0xFFFF, "0.075", true, false, "Min"},
      {"maximum", "NUMERIC", "Currency", 0xFFFF, "-3", false, true, "Max"},
      {"number unchanged", "NUMERIC", "Fixed", 0xFFFF, "-5", false, false, "-5"},
  };
  for (const Row& row : rows) {
    auto column = PageColumn("A", row.type);
    column->showTargetInput = 1;
    column->formatName = row.format;
    column->precision = row.precision;
    column->targetText = row.target;
    // These flags replace a target that is present by Min or Max, ahead of its formatting. An
    // empty target stays empty even with the minimum flag set, as the "numeric empty" row shows.
    column->targetIsMinimum = row.minimum;
    column->targetIsMaximum = row.maximum;
    auto request = PageRequest(PageProject({column}));
    WriteSearchFormTop(*request, SearchPageSettings{"", "", "", true, false}, false);
    EXPECT_NE(request->pageText.find("<th><INPUT NAME=\"A\" size=\"9\" value=\"" + row.value +
                                     "\">\n</th>"),
              std::string::npos)
        << row.label << "\n"
        << request->pageText;
    // Holds for the row with an empty target too: a text input counts as soon as it is written,
    // unlike a select, which needs a matching choice.
    EXPECT_TRUE(FormWroteTargets(*request)) << row.label;
  }
}

// A width of 0 is neither raised to a minimum nor dropped; it reaches the page as size -1.
TEST(SearchFormTest, InputWidthZeroGivesSizeMinusOne) {
  auto column = PageColumn("A");
  column->showTargetInput = 1;
  column->inputWidth = 0;
  auto request = PageRequest(PageProject({column}));
  WriteSearchFormTop(*request, SearchPageSettings{"", "", "", true, false}, false);
  EXPECT_NE(request->pageText.find("<INPUT NAME=\"A\" size=\"-1\" value=\"\">\n"),
            std::string::npos);
}

// Select choices, hidden targets and whether the form counts as having written a target.
TEST(SearchFormTest, SelectAndHiddenTargets) {
  // A select counts as a written target only when a listed choice is selected. An empty target
  // selects (None), while an unlisted one such as "green" selects nothing, and both leave the flag
  // unset.
  struct Row {
    const char* label;
    bool input;
    bool list;
    std::string target;
    std::string cell;
    bool wrote;
  } rows[] = {
      {"select, matching target any case", true, true, "red",
       "<SELECT NAME=\"A\"><OPTION>(None)\n<OPTION>Blue<OPTION SELECTED>Red</SELECT>", true},
      {"select, empty target", true, true, "",
       "<SELECT NAME=\"A\"><OPTION SELECTED>(None)\n<OPTION>Blue<OPTION>Red</SELECT>", false},
      {"select, target not listed", true, true, "green",
       "<SELECT NAME=\"A\"><OPTION>(None)\n<OPTION>Blue<OPTION>Red</SELECT>", false},
      {"hidden, empty target", false, false, "", "<INPUT TYPE = \"hidden\">", false},
      {"hidden, target escaped", false, true, "a\"b&c",
       "<INPUT TYPE = \"hidden\" NAME=\"A\" value=\"a&quot;b&amp;c\">", true},
  };
  for (const Row& row : rows) {
    auto column = PageColumn("A");
    column->showTargetInput = row.input;
    // The last row fills the list without offering an input: the target then still travels as a
    // hidden field, so the list alone does not make a select.
    if (row.list) column->valueList = {"Red", "Blue"};
    column->targetText = row.target;
    auto request = PageRequest(PageProject({column}));
    WriteSearchFormTop(*request, SearchPageSettings{"", "", "", true, false}, false);
    // The searched text runs from the row label to the end of the row, so it also proves that A
    // has the only cell. The label stands in the rank column's place.
    EXPECT_NE(request->pageText.find("Targets</th><th>" + row.cell + "</th></tr>"),
              std::string::npos)
        << row.label << "\n"
        << request->pageText;
    EXPECT_EQ(FormWroteTargets(*request), row.wrote) << row.label;
  }
}

// The stored weights 1, 4, 8, 16 and 32 map to the five words in rising order. A value outside
// that set, here 2, falls back to Some.
TEST(SearchFormTest, ImportanceChoices) {
  // The five unselected choices, so that each row below spells out only the option that differs.
  const std::string a = "<OPTION>Least", b = "<OPTION>Little", c = "<OPTION>Some",
                    d = "<OPTION>Very", e = "<OPTION>Most";
  struct Row {
    std::uint16_t importance;
    std::string options;
  } rows[] = {
      {1, "<OPTION SELECTED>Least" + b + c + d + e},
      {4, a + "<OPTION SELECTED>Little" + c + d + e},
      {8, a + b + "<OPTION SELECTED>Some" + d + e},
      {16, a + b + c + "<OPTION SELECTED>Very" + e},
      {32, a + b + c + "<OPTION >Very<OPTION SELECTED>Most"},
      {2, a + b + "<OPTION SELECTED>Some" + d + e},
  };
  for (const Row& row : rows) {
    auto column = PageColumn("A");
    column->showImportanceInput = 1;
    column->importance = row.importance;
    auto request = PageRequest(PageProject({column}));
    WriteSearchFormTop(*request, SearchPageSettings{"", "", "", false, true}, false);
    EXPECT_NE(request->pageText.find("Importance</th><th><SELECT NAME=\"RI_A\">" + row.options +
                                     "</SELECT></th></tr>"),
              std::string::npos)
        << row.importance << "\n"
        << request->pageText;
  }
}

// Without an importance choice the request's own importance field travels as a hidden input.
TEST(SearchFormTest, HiddenImportanceFromTheRequest) {
  // The column is called Make but the request's field is RI_MAKE: the lookup uses the upper-case
  // name, and the hidden input keeps that spelling. Body has no such field and gets a hidden input
  // without a name.
  auto request = PageRequest(PageProject({PageColumn("Make"), PageColumn("Body")}));
  AddParameter(*request, "RI_MAKE", "Very\"><b>");
  WriteSearchFormTop(*request, SearchPageSettings{"", "", "", false, true}, false);
  EXPECT_NE(request->pageText.find(
                "Importance</th><th><INPUT TYPE = \"hidden\" NAME=\"RI_MAKE\" "
                "value=\"Very&quot;&gt;&lt;b&gt;\"></th><th><INPUT TYPE = \"hidden\"></th></tr>"),
            std::string::npos)
      << request->pageText;
  // Reading marks the parameter as used. The footer carries only unread parameters, so without the
  // mark the importance would be sent twice.
  EXPECT_TRUE(request->parameters.at("RI_MAKE").WasRead());
}

// No inputs at all: no button, no row labels, but one hidden input per shown column.
TEST(SearchFormTest, NoInputs) {
  // B has a target but no input for it, so the target has to survive the next post as a hidden
  // field.
  auto withTarget = PageColumn("B");
  withTarget->targetText = "x";
  auto request = PageRequest(PageProject({PageColumn("A"), withTarget}));
  request->project->column(0).heading = "Rank";
  WriteSearchFormTop(*request, SearchPageSettings{}, false);
  const std::string& page = request->pageText;
  EXPECT_EQ(page.find(kButton), std::string::npos);
  EXPECT_EQ(page.find("Targets"), std::string::npos);
  EXPECT_EQ(page.find("Importance"), std::string::npos);
  // The first two inputs are the targets of A and B, the last two their importances. The rank
  // column adds none, and no row or cell tags surround them because both page-wide flags are off.
  EXPECT_NE(page.find("</tr><INPUT TYPE = \"hidden\"><INPUT TYPE = \"hidden\" NAME=\"B\" "
                      "value=\"x\"><INPUT TYPE = \"hidden\"><INPUT TYPE = \"hidden\">"),
            std::string::npos)
      << page;
  EXPECT_TRUE(page.ends_with("<INPUT TYPE = \"hidden\">"));
}

// A column of display mode 2 appears in heading, target and importance rows only with a target;
// without one, a hidden column's target travels in the footer.
TEST(SearchFormTest, DisplayModeTwoAndHiddenColumns) {
  for (bool target : {false, true}) {
    auto optional = PageColumn("Opt");
    optional->tableDisplayMode = 2;
    optional->showTargetInput = 1;
    optional->showImportanceInput = 1;
    if (target) optional->targetText = "5";
    auto request = PageRequest(PageProject({PageColumn("A"), optional}));
    // Both flags stay on in both passes, so a missing input can only come from the column's
    // display mode and not from a row that was left out.
    SearchPageSettings settings{"", "", "", true, true};
    WriteSearchFormTop(*request, settings, false);
    const std::string& page = request->pageText;
    // Comparing the search result with `target` checks both directions: the heading must be there
    // with a target and must be absent without one.
    EXPECT_EQ(page.find("<th align=center>Opt</th>") != std::string::npos, target) << target;
    EXPECT_EQ(page.find("NAME=\"Opt\"") != std::string::npos, target) << target;
    EXPECT_EQ(page.find("NAME=\"RI_Opt\"") != std::string::npos, target) << target;
  }

  // Display mode 0 keeps both columns out of the table. Hid has a target, so the footer carries it
  // together with the importance, 32 written as the word Most. Blank has none and leaves no trace,
  // not even an importance.
  auto hidden = PageColumn("Hid");
  hidden->tableDisplayMode = 0;
  hidden->targetText = "a<b";
  hidden->importance = 32;
  auto blank = PageColumn("Blank");
  blank->tableDisplayMode = 0;
  auto request = PageRequest(PageProject({PageColumn("A"), hidden, blank}));
  AddParameter(*request, "MYFIELD", "x\"><script>");
  AddParameter(*request, "TAKEN", "y");
  // Called only for its side effect: the parameter now counts as read, so the footer must leave
  // TAKEN out while it still carries MYFIELD.
  request->GetValue("TAKEN");
  // The footer runs without the top, so everything in pageText is its own. Its cell spans 2
  // columns, the rank column and A; the hidden ones are not counted.
  WriteSearchFormFooter(*request, SearchPageSettings{}, false);
  EXPECT_EQ(
      request->pageText,
      "<tr>\n<th colspan=2 align=left> <font size=-1>...Powered by <A HREF=\"" +
          std::string(kMakerSite) +
          "\"><i>Zelto</font></A></th><tr>\n"
          "</td>\n</table>\n"
          "<INPUT TYPE= \"hidden\" NAME = \"ZltHdr2\" VALUE = \"ZltHdr2\">\n"
          "\n<INPUT TYPE = \"hidden\" NAME=\"Hid\" value=\"a&lt;b\">\n"
          "<INPUT TYPE = \"hidden\" NAME=\"RI_Hid\" value=\"Most\">\n"
          "<INPUT TYPE= \"hidden\" NAME = \"MYFIELD\" VALUE = \"x&quot;&gt;&lt;script&gt;\">\n"
          "</form>\n</body>\n</html>\n");
}

// Header and footer files: the project file's directory first, then the project directory.
class IncludeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time from sharing a directory.
    root_ = ::testing::TempDir() + "include_file_" + std::to_string(::getpid()) + "/";
    ASSERT_TRUE(fs::CreateDirectories(root_ + "projects/cars"));
    // head.htm exists in both places with different text, so the result tells which copy was read.
    // foot.htm exists only in the project directory and holds both a CR LF pair and a lone CR, of
    // which only the pair may change.
    ASSERT_TRUE(fs::WriteFileAtomic(root_ + "projects/cars/head.htm", "<head>cars</head>\r\n"));
    ASSERT_TRUE(fs::WriteFileAtomic(root_ + "projects/head.htm", "<head>root</head>\n"));
    ASSERT_TRUE(fs::WriteFileAtomic(root_ + "projects/foot.htm", "<p>foot\r\nline\r</p>"));
    // One directory ends with a slash and the other does not; the lookup has to build a working
    // path from either form.
    settings_.projectFileDirectory = root_ + "projects/cars/";
    settings_.projectDirectory = root_ + "projects";
  }

  std::string root_;
  SearchPageSettings settings_;
};

TEST_F(IncludeFileTest, LooksInTheProjectFolderThenTheProjectDirectory) {
  struct Row {
    const char* name;
    std::string text;
  } rows[] = {
      {"head.htm", "<head>cars</head>\n"},  // found next to the project file
      {"foot.htm", "<p>foot\nline\r</p>"},  // found in the project directory
      {"missing.htm", ""},                  // found nowhere: nothing
  };
  for (const Row& row : rows) {
    // A bare request without a project is enough, because IncludeFile takes its directories from
    // the settings.
    CServerRequest request;
    IncludeFile(request, settings_, row.name);
    EXPECT_EQ(request.pageText, row.text) << row.name;
  }
}

TEST_F(IncludeFileTest, NulEndsItsBlock) {
  // The NUL is added as a character, since a string literal would end at it. Block one holds 2000
  // a's, the NUL and 46 b's; those 46 are lost, which leaves 54 b's and the tail for block two.
  std::string bytes = std::string(2000, 'a') + '\0' + std::string(100, 'b') + "tail";
  ASSERT_TRUE(fs::WriteFileAtomic(root_ + "projects/nul.htm", bytes));
  CServerRequest request;
  IncludeFile(request, settings_, "nul.htm");
  // The first block (2047 bytes) ends at the NUL; the second block starts at byte 2047.
  EXPECT_EQ(request.pageText, std::string(2000, 'a') + std::string(54, 'b') + "tail");
}

// The two variants share one project but name different files, so using the wrong pair shows at
// once. Between them they cover a header that is found, a header that is missing, an empty footer
// name and a footer from the project directory.
TEST_F(IncludeFileTest, HeaderAndFooterFilesByVariant) {
  for (bool results : {false, true}) {
    auto project = PageProject({PageColumn("A")});
    project->searchHeaderFile = "head.htm";
    project->resultsHeaderFile = "missing.htm";
    project->searchFooterFile = "";
    project->resultsFooterFile = "foot.htm";
    auto request = PageRequest(std::move(project));
    WriteSearchFormTop(*request, settings_, results);
    WriteSearchFormFooter(*request, settings_, results);
    const std::string& page = request->pageText;
    if (results) {
      // A missing header file leaves the head out; the default head is only for an empty name.
      EXPECT_TRUE(page.starts_with("<html>\n<FORM ACTION=")) << page;
      // The footer file belongs after the closed form and before the end of the body.
      EXPECT_TRUE(page.ends_with("</form>\n<p>foot\nline\r</p></body>\n</html>\n")) << page;
    } else {
      // A header file replaces the whole default head, including the BODY tag, so a designer's
      // file has to bring its own.
      EXPECT_TRUE(page.starts_with("<html>\n<head>cars</head>\n<FORM ACTION=")) << page;
      EXPECT_TRUE(page.ends_with("</form>\n</body>\n</html>\n")) << page;
    }
  }
}

}  // namespace
}  // namespace zelto
