#include "pages/results_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "cgi/request_intake.h"
#include "model/column_names.h"
#include "model/project_fixtures.h"
#include "pages/report_navigation.h"
#include "pages/table_page_fixture.h"
#include "platform/file_system.h"

namespace zelto {
namespace {

using testing::AddParameter;
using testing::FakeRows;
using testing::PageColumn;
using testing::PageProject;
using testing::PageRequest;

// Ends with a slash, so the join puts no backslash before the file name, unlike "/icons" with "r"
// in ThresholdsAndPaths.
const char* kIcons = "/ZeltoIcons/";

// A score of 79 misses 80 but reaches 50, so it takes grade 2; 49 reaches neither and falls to the
// last grade. Flags of 1 mean that the symbol stands alone, which drops BORDER=0. The last grade
// has its own spacing in both forms. The row with flags 2 shows that GradeSymbol does not test the
// symbol bit itself: whether a symbol is wanted is settled by its callers.
TEST(GradeSymbolTest, ThreeGradesAndTheirFormats) {
  const CGrades grades = testing::TestGrades({80, 50, 0});
  struct Row {
    int score, flags;
    std::string tag;
  } rows[] = {
      {80, 7, "<IMG SRC=\"/ZeltoIcons/grade1.gif\" BORDER=0> "},
      {100, 3, "<IMG SRC=\"/ZeltoIcons/grade1.gif\" BORDER=0> "},
      {79, 5, "<IMG SRC=\"/ZeltoIcons/grade2.gif\" BORDER=0> "},
      {50, 3, "<IMG SRC=\"/ZeltoIcons/grade2.gif\" BORDER=0> "},
      {49, 3, "<IMG SRC=\"/ZeltoIcons/grade3.gif\"BORDER=0>"},
      {0, 2, "<IMG SRC=\"/ZeltoIcons/grade3.gif\"BORDER=0>"},
      {80, 1, "<IMG SRC=\"/ZeltoIcons/grade1.gif\">"},
      {50, 1, "<IMG SRC=\"/ZeltoIcons/grade2.gif\">"},
      {49, 1, "<IMG SRC=\"/ZeltoIcons/grade3.gif\"> "},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(GradeSymbol(grades, kIcons, row.score, row.flags), row.tag)
        << row.score << " " << row.flags;
  }
}

// One grades object is changed step by step, so each check rests on the changes before it and the
// order of the steps matters.
TEST(GradeSymbolTest, ThresholdsAndPaths) {
  CGrades grades = testing::TestGrades({80, 50, 0});
  grades.symbols[0]->threshold = 0xFFFF;  // read as 65535: no score reaches it
  EXPECT_EQ(GradeSymbol(grades, kIcons, 100, 1), "<IMG SRC=\"/ZeltoIcons/grade2.gif\">");
  // The last grade's own threshold is never consulted.
  grades.symbols[2]->threshold = 90;
  // Score 10 misses 65535 and 50 and so lands on the third grade, although it is below that
  // grade's new threshold of 90.
  EXPECT_EQ(GradeSymbol(grades, kIcons, 10, 1), "<IMG SRC=\"/ZeltoIcons/grade3.gif\"> ");
  // One grade takes every score.
  grades.symbols.resize(1);
  // The grade that is left still has the threshold 65535, but being the last one now it takes the
  // score without a comparison, and its tag gets the last grade's trailing blank.
  EXPECT_EQ(GradeSymbol(grades, kIcons, 100, 1), "<IMG SRC=\"/ZeltoIcons/grade1.gif\"> ");
  // The icon path is joined with the base name.
  grades.symbolBaseName = "/r";
  grades.symbolExtension = "png";
  EXPECT_EQ(GradeSymbol(grades, "/icons", 1, 1), "<IMG SRC=\"/icons/r1.png\"> ");
  grades.symbolBaseName = "r";
  // With no slash on either side a single backslash is put between path and base name; "\\" in the
  // literal is that one character.
  EXPECT_EQ(GradeSymbol(grades, "/icons", 1, 1), "<IMG SRC=\"/icons\\r1.png\"> ");
}

// Flags add up the display bits: 7 is symbol, value and score (1 + 2 + 4), and 5 is symbol and
// score. For the rank cell the value bit stands for the row number, for a data cell it stands for
// the column's text.
TEST(RankAndCellContentTest, Table) {
  const CGrades grades = testing::TestGrades({80, 50, 0});
  const std::string one = "<IMG SRC=\"/ZeltoIcons/grade1.gif\" BORDER=0> ";
  EXPECT_EQ(RankContent(grades, kIcons, 85, 7, 1), one + "<i><font size=-2> 85 </i></font> 1 ");
  EXPECT_EQ(RankContent(grades, kIcons, -1, 7, 3), " 3 ");  // no rank: only the row number
  // Only the score bit is set, so row number 2 does not appear.
  EXPECT_EQ(RankContent(grades, kIcons, 60, 4, 2), "<i><font size=-2> 60 </i></font>");
  EXPECT_EQ(RankContent(grades, kIcons, 60, 1, 2), "<IMG SRC=\"/ZeltoIcons/grade2.gif\">");

  EXPECT_EQ(CellContent(grades, kIcons, 90, 7, "Red", true),
            one + "<i><font size=-2> 90 </i></font>Red");
  EXPECT_EQ(CellContent(grades, kIcons, 90, 7, "Red", false), "Red");  // no target: value only
  EXPECT_EQ(CellContent(grades, kIcons, -1, 7, "Red", true), "Red");   // no score: value only
  // Score 0 still counts as a score, since only a negative one means none. Without the value bit
  // the text "<b>x</b>" is left out.
  EXPECT_EQ(CellContent(grades, kIcons, 0, 5, "<b>x</b>", true),
            "<IMG SRC=\"/ZeltoIcons/grade3.gif\"BORDER=0><i><font size=-2> 0 </i></font>");
  EXPECT_EQ(CellContent(grades, kIcons, 0, 2, "<b>x</b>", true), "<b>x</b>");  // data as fetched
}

// The rows of a page: from the first row (the form's rows hold no <td>) to the footer.
std::string RowsOf(const std::string& page) {
  // The line feed between <tr> and <th sets the footer apart from the form's title, heading and
  // input rows, which open with "<tr><th" or "<tr>" on one line.
  std::size_t footer = page.find("<tr>\n<th colspan=");
  if (footer == std::string::npos) return "<no footer>";
  // A pattern that is not found gives npos, the largest size_t, so it loses against the others.
  // Both row openings are tried because a shown rank cell and a hidden one start differently; with
  // no row at all the footer's own position wins and the result is empty.
  std::size_t start = std::min({page.find("\n<tr>\n<td"), page.find("<tr><td></td>"), footer});
  return page.substr(start, footer - start);
}

// Price has a target, so its cell shows symbol and score next to the value; Make has none and
// shows its text only. In the second row rank and score are -1, which leaves the bare row number
// and an empty price cell that keeps its alignment.
TEST(TablePageTest, WholeRow) {
  auto price = PageColumn("Price", "NUMERIC");
  price->displayFlags = 7;
  price->targetText = "9000";
  auto make = PageColumn("Make");
  auto request = PageRequest(PageProject({price, make}));
  SearchPageSettings settings{"", "", kIcons, false, false};
  FakeRows rows;
  // Each row is its rank followed by one pair of score and text per result column, with -1 for no
  // score. Rank 85 and score 90 both reach the first threshold of 80 and give grade1.gif.
  rows.rows = {{85, {{90, "$8,900"}, {-1, "Opel"}}}, {-1, {{-1, ""}, {-1, "Ford"}}}};
  WriteTablePage(*request, settings, rows);
  EXPECT_EQ(RowsOf(request->pageText),
            "\n<tr>\n<td><IMG SRC=\"/ZeltoIcons/grade1.gif\" BORDER=0> "
            "<i><font size=-2> 85 </i></font> 1 </td>"
            "<td align=right><IMG SRC=\"/ZeltoIcons/grade1.gif\" BORDER=0> "
            "<i><font size=-2> 90 </i></font>$8,900</td><td>Opel</td>\n</tr>\n"
            "\n<tr>\n<td> 2 </td><td align=right></td><td>Ford</td>\n</tr>\n");
  EXPECT_EQ(request->extraHeader, "");  // no row-detail links, no cookie
  // The project names no footer file here, so the closing tags follow the form directly.
  EXPECT_TRUE(request->pageText.ends_with("</form>\n</body>\n</html>\n"));
}

// How a row opens, by the rank column's display mode, alignment and the form's targets.
TEST(TablePageTest, RankCellOpening) {
  struct Row {
    const char* label;
    int mode, alignment;
    bool targetInput;  // the form writes a text input, which counts as a written target
    std::string opening;
  } rows[] = {
      {"shown, right", 1, 2, false, "\n<tr>\n<td align=right> 1 </td><td>v</td>"},
      {"shown, centre", 1, 1, false, "\n<tr>\n<td align=center> 1 </td><td>v</td>"},
      {"shown, default is not taken", 1, -1, false, "\n<tr>\n<td> 1 </td><td>v</td>"},
      {"hidden", 0, 2, true, "<tr><td></td><td>v</td>"},
      {"mode 2, form wrote targets", 2, 0, true, "\n<tr>\n<td> 1 </td><td>v</td>"},
      {"mode 2, no targets written", 2, 0, false, "<tr><td></td><td>v</td>"},
  };
  for (const Row& row : rows) {
    auto column = PageColumn("A");
    // With this switch on, TargetInput writes a text input and sets formWroteTargets even though
    // the column's target is empty. That is what lets a rank column of mode 2 appear.
    column->showTargetInput = row.targetInput;
    auto project = PageProject({column});
    project->column(0).tableDisplayMode = row.mode;
    // Alignment 2 is right and 1 is centre. The rank cell does not replace -1 with the grid's
    // default, as data cells do.
    project->column(0).alignment = static_cast<std::int16_t>(row.alignment);
    // With the value bit alone a shown rank cell holds just the row number, " 1 ", so the expected
    // texts do not depend on grades.
    project->column(0).displayFlags = kShowValue;
    auto request = PageRequest(std::move(project));
    FakeRows rows1;
    rows1.rows = {{-1, {{-1, "v"}}}};
    WriteTablePage(*request, SearchPageSettings{"", "", kIcons, row.targetInput, false}, rows1);
    EXPECT_EQ(RowsOf(request->pageText), row.opening + "\n</tr>\n") << row.label;
  }
}

// Data cells: which columns get one, and their alignment.
TEST(TablePageTest, DataCells) {
  struct Row {
    const char* label;
    std::string type;
    int alignment, mode;
    std::string target;
    std::string cell;  // "" for no cell
  } rows[] = {
      {"NUMERIC takes the numeric default", "NUMERIC", -1, 1, "", "<td align=center>v</td>"},
      {"numeric (lower case) takes the other default", "numeric", -1, 1, "", "<td>v</td>"},
      {"TEXT takes the other default", "TEXT", -1, 1, "", "<td>v</td>"},
      {"own alignment right", "TEXT", 2, 1, "", "<td align=right>v</td>"},
      {"own alignment left", "NUMERIC", 0, 1, "", "<td>v</td>"},
      {"hidden", "TEXT", 2, 0, "x", ""},
      {"mode 2 without target", "TEXT", 2, 2, "", ""},
      {"mode 2 with target", "TEXT", 2, 2, "x", "<td align=right>v</td>"},
  };
  for (const Row& row : rows) {
    auto column = PageColumn("A", row.type);
    column->alignment = static_cast<std::int16_t>(row.alignment);
    column->tableDisplayMode = row.mode;
    column->targetText = row.target;
    auto project = PageProject({column, PageColumn("B")});
    // The two defaults differ (1 centre, 0 left), so a cell with alignment -1 shows which one it
    // took. The type name is compared with letter case: "numeric" gets the default for other
    // types.
    project->grid.alignmentDefaultNumeric = 1;
    project->grid.alignmentDefaultOther = 0;
    // Hiding the rank column gives every row the fixed opening "<tr><td></td>" and leaves only the
    // data cells to compare.
    project->column(0).tableDisplayMode = 0;
    auto request = PageRequest(std::move(project));
    FakeRows rows1;
    // B must show "b" even when A has no cell: a hidden column keeps its place among the result
    // columns, so texts do not move up.
    rows1.rows = {{50, {{-1, "v"}, {-1, "b"}}}};
    WriteTablePage(*request, SearchPageSettings{"", "", kIcons, false, false}, rows1);
    EXPECT_EQ(RowsOf(request->pageText), "<tr><td></td>" + row.cell + "<td>b</td>\n</tr>\n")
        << row.label;
  }
}

// Links on the first data column ("Name"); result columns 0 Name, 1 ID, 2 URL.
TEST(TablePageTest, Links) {
  struct Row {
    const char* label;
    int kind;
    std::string linkColumn;  // "" for none
    int linkIndex;
    std::string address, page, frame;
    bool carried;           // the request carries an unread field
    std::string url, name;  // result texts of URL and Name
    std::string cell;
    bool escape = false;  // the administrator's "Escape Database Values"
  } rows[] = {
      {"78 value is the address", kLinkValue, "URL", 2, "", "", "", false, "http://x/?a=1", "n",
       "<td><A HREF=http://x/?a=1>n</A></td>"},
      {"78 with frame, no carried fields", kLinkValue, "URL", 2, "", "", "main", true, "http://x/",
       "n", "<td><A HREF=http://x/ TARGET=main>n</A></td>"},
      {"78 empty value: no link", kLinkValue, "URL", 2, "", "", "", false, "", "n", "<td>n</td>"},
      {"79 own value encoded", kLinkAddressValue, "", -1, "/cgi/x.exe?id=", "", "", false, "",
       "a b", "<td><A HREF=/cgi/x.exe?id=a+b>a b</A></td>"},
      {"79 carried fields and frame", kLinkAddressValue, "", -1, "/cgi/x.exe?id=", "", "f", true,
       "", "a b", "<td><A HREF=/cgi/x.exe?id=a+b&MYFIELD=1 TARGET=f>a b</A></td>"},
      {"79 link column", kLinkAddressValue, "URL", 2, "/go?u=", "", "", false, "x<y", "n",
       "<td><A HREF=/go?u=x%3cy>n</A></td>"},
      {"79 without address: no link", kLinkAddressValue, "", -1, "", "", "", false, "", "n",
       "<td>n</td>"},
      {"80 row detail", kLinkDetail, "ID", 1, "", "detail.htm", "main", false, "", "n",
       "<td><A HREF=\"ZeltoSrv.exe?RowDetail&Page=detail.htm&Key=17&Project=cars.zlt"
       "&KeyColumn=ID\" TARGET=main>n</A></td>"},
      {"80 carried fields before the quote", kLinkDetail, "ID", 1, "", "detail.htm", "", true, "",
       "n",
       "<td><A HREF=\"ZeltoSrv.exe?RowDetail&Page=detail.htm&Key=17&Project=cars.zlt"
       "&KeyColumn=ID&MYFIELD=1\">n</A></td>"},
      {"80 without page: no link", kLinkDetail, "ID", 1, "", "", "", false, "", "n", "<td>n</td>"},
      {"other kind: no link", 5, "URL", 2, "", "detail.htm", "", false, "http://x/", "n",
       "<td>n</td>"},
      // Addresses whose scheme would run code: the cell is written without a link.
      {"78 javascript:", kLinkValue, "URL", 2, "", "", "", false, "javascript:alert(1)", "n",
       "<td>n</td>"},
      {"78 scheme behind blanks and a tab", kLinkValue, "URL", 2, "", "", "", false,
       " JaVa\tScRiPt:alert(1)", "n", "<td>n</td>"},
      {"78 data:", kLinkValue, "URL", 2, "", "", "", false, "data:text/html,x", "n", "<td>n</td>"},
      {"78 relative", kLinkValue, "URL", 2, "", "", "", false, "cars/17.htm", "n",
       "<td><A HREF=cars/17.htm>n</A></td>"},
      {"78 mailto", kLinkValue, "URL", 2, "", "", "", false, "mailto:a@example.com", "n",
       "<td><A HREF=mailto:a@example.com>n</A></td>"},
      {"79 javascript: address", kLinkAddressValue, "", -1, "javascript:go('", "", "", false, "",
       "x", "<td>x</td>"},
      // Markup in cells stays as the designer stored it, unless every value is escaped.
      {"78 markup as stored", kLinkValue, "URL", 2, "", "", "", false, "http://x/ onclick=y",
       "<b>n</b>", "<td><A HREF=http://x/ onclick=y><b>n</b></A></td>"},
      {"78 every value escaped", kLinkValue, "URL", 2, "", "", "", false,
       "http://x/?a=1&b=<2> onclick=y", "<b>n</b>",
       "<td><A HREF=http://x/?a=1&amp;b=&lt;2&gt;%20onclick=y>&lt;b&gt;n&lt;/b&gt;</A></td>", true},
      {"79 every value escaped", kLinkAddressValue, "", -1, "/go?u=", "", "", false, "", "\"'&",
       "<td><A HREF=/go?u=%22%27%26>&quot;&#39;&amp;</A></td>", true},
  };
  for (const Row& row : rows) {
    auto name = PageColumn("Name");
    name->linkKind = row.kind;
    name->linkColumnName = row.linkColumn;
    name->linkColumnIndex = row.linkIndex;
    name->linkAddress = row.address;
    name->detailPageName = row.page;
    name->targetFrame = row.frame;
    auto id = PageColumn("ID");
    id->tableDisplayMode = 0;
    auto url = PageColumn("URL");
    url->tableDisplayMode = 0;
    auto project = PageProject({name, id, url});
    project->column(0).tableDisplayMode = 0;
    auto request = PageRequest(std::move(project));
    AddParameter(*request, "PROJECT", "cars.zlt");
    request->GetValue("PROJECT");
    if (row.carried) AddParameter(*request, "MYFIELD", "1");
    FakeRows rows1;
    rows1.rows = {{50, {{-1, row.name}, {-1, "17"}, {-1, row.url}}}};
    WriteTablePage(*request, SearchPageSettings{"", "", kIcons, false, false, row.escape}, rows1);
    EXPECT_EQ(RowsOf(request->pageText), "<tr><td></td>" + row.cell + "\n</tr>\n") << row.label;
    EXPECT_EQ(request->extraHeader.empty(), row.kind != kLinkDetail || row.page.empty())
        << row.label;
  }
}

// A carried field cannot end the link's attribute, and the next request reads it back unchanged.
TEST(TablePageTest, CarriedFieldsArePercentEncoded) {
  CServerRequest request;
  const std::string hostile = "\"><script>alert(1)</script> a&b=c+%";
  AddParameter(request, "X", hostile);
  AddParameter(request, "READ", "r");
  request.GetValue("READ");
  const std::string carried = CarriedParameters(request);
  EXPECT_EQ(carried, "&X=%22%3e%3cscript%3ealert(1)%3c/script%3e+a%26b%3dc%2b%25");
  EXPECT_FALSE(request.parameters.at("X").WasRead());

  ParameterMap back;
  ParseParameters(carried.substr(1), back);
  ASSERT_EQ(back.count("X"), 1u);
  EXPECT_EQ(back.at("X").Peek(), hostile);
}

// A long request does not come back once per link: carried parameters longer than the limit in
// all are not carried.
TEST(TablePageTest, LongCarriedParametersAreNotCarried) {
  CServerRequest request;
  AddParameter(request, "A", std::string(100, 'a'));
  EXPECT_EQ(CarriedParameters(request), "&A=" + std::string(100, 'a'));
  AddParameter(request, "B", std::string(kCarriedParametersLimit, 'b'));
  // "&B=" and 8192 letters exceed the limit, and then A is dropped too, although it would fit: the
  // result is all pairs or none.
  EXPECT_EQ(CarriedParameters(request), "");
  CServerRequest quotes;  // short as it stands, too long once encoded
  // 4096 quotes become three characters each, 12288 in all, so the limit has to be measured on the
  // encoded text.
  AddParameter(quotes, "Q", std::string(kCarriedParametersLimit / 2, '"'));
  EXPECT_EQ(CarriedParameters(quotes), "");
  CServerRequest fits;
  // The name and its separators "&Q=" take three characters, so 8189 letters give exactly 8192: a
  // length equal to the limit is still carried.
  AddParameter(fits, "Q", std::string(kCarriedParametersLimit - 3, 'q'));
  EXPECT_EQ(CarriedParameters(fits).size(), kCarriedParametersLimit);
}

// A table of a shown column Name whose cells link to the row detail page d.htm by the hidden
// column Key.
std::unique_ptr<CServerRequest> NameLinkedByKeyRequest() {
  auto name = PageColumn("Name");
  name->linkKind = kLinkDetail;
  name->linkColumnName = "Key";
  // Index 1 is Key's place among the result columns (Name is 0), not its place in the project,
  // where the rank column comes first.
  name->linkColumnIndex = 1;
  name->detailPageName = "d.htm";
  auto key = PageColumn("Key");
  key->tableDisplayMode = 0;
  return PageRequest(PageProject({name, key}));
}

TEST(TablePageTest, RowDetailLinksSetTheKeysCookie) {
  auto request = NameLinkedByKeyRequest();
  FakeRows rows;
  rows.rows = {
      {90, {{-1, "a"}, {-1, "A|B"}}}, {80, {{-1, "b"}, {-1, "17"}}}, {70, {{-1, "c"}, {-1, ""}}}};
  WriteTablePage(*request, SearchPageSettings{"", "", kIcons, false, false}, rows);
  // "A|B" cannot stand in the list: its row is left out.
  EXPECT_EQ(request->extraHeader, "Set-Cookie: ZeltoKeys=|17||; path=/; expires=\n");
  // The key of a link is encoded: "A|B" travels as A%7cB.
  EXPECT_NE(request->pageText.find("&Key=A%7cB&"), std::string::npos);
}

// Keys from the database never add header lines or cookie attributes: a row whose key holds a
// control character, ';', ',' or '|' is left out of the cookie.
TEST(TablePageTest, KeysThatWouldBreakTheCookieAreLeftOut) {
  // The key with a NUL inside is built with an explicit length of 3, because a plain literal would
  // end at that character. An empty key counts as fitting.
  struct Row {
    std::string key;
    bool fits;
  } cases[] = {
      {"17", true},
      {"O'Brien & Sons <b>", true},
      {"", true},
      {"x\r\nSet-Cookie: evil=1", false},
      {"x\nLocation: /", false},
      {"x; Domain=example.com", false},
      {"x; Max-Age=99999999", false},
      {"a,b", false},
      {"A|B", false},
      {std::string("a\0b", 3), false},
      {"tab\there", false},
      {"del\x7f", false},
  };
  for (const Row& row : cases) EXPECT_EQ(FitsKeysCookie(row.key), row.fits) << row.key;

  auto request = NameLinkedByKeyRequest();
  FakeRows rows;
  // Goes through the page with the same keys, so that FitsKeysCookie and the cookie actually
  // written are held to the same list.
  for (const Row& row : cases) rows.rows.push_back({50, {{-1, "n"}, {-1, row.key}}});
  WriteTablePage(*request, SearchPageSettings{"", "", kIcons, false, false}, rows);
  // Three of the keys fit and keep their row order; the last '|' belongs to the empty one.
  EXPECT_EQ(request->extraHeader,
            "Set-Cookie: ZeltoKeys=|17|O'Brien & Sons <b>||; path=/; expires=\n");
}

// A key holding the query's own separators, a percent sign, a plus, a number sign or bytes from
// 0x80 up still names its row: each row-detail link gives its key back whole when the next
// request reads it; a plain key keeps its bytes.
TEST(TablePageTest, KeysSurviveTheirRowDetailLinks) {
  struct Case {
    std::string key;
    std::string written;  // as the link writes it
  } cases[] = {
      {"plain-17", "plain-17"},
      {"A&B", "A%26B"},
      {"M&Key=plain", "M%26Key%3dplain"},
      {"50%", "50%25"},
      {"a+b c", "a%2bb+c"},
      {"x#y", "x%23y"},
      {"caf\xc3\xa9", "caf%c3%a9"},
      {"O'Brien \"Q\"", "O%27Brien+%22Q%22"},
  };
  for (const Case& c : cases) {
    auto request = NameLinkedByKeyRequest();
    FakeRows rows;
    rows.rows = {{90, {{-1, "n"}, {-1, c.key}}}};
    WriteTablePage(*request, SearchPageSettings{"", "", kIcons, false, false}, rows);
    const std::string& page = request->pageText;
    const std::size_t at = page.find("?RowDetail&");
    ASSERT_NE(at, std::string::npos) << c.key;
    const std::string query = page.substr(at + 11, page.find('"', at) - at - 11);
    EXPECT_NE(query.find("&Key=" + c.written + "&"), std::string::npos) << query;
    ParameterMap back;
    ParseParameters(query, back);
    ASSERT_EQ(back.count("KEY"), 1u) << query;
    EXPECT_EQ(back.at("KEY").Peek(), c.key) << query;
    EXPECT_EQ(back.at("KEYCOLUMN").Peek(), "Key") << query;
  }
}

// The keys cookie stays within 4 KB: the list ends with the last key that fits, and the detail
// page's navigation ends there (Last, and Next from it, give that key).
TEST(TablePageTest, KeysCookieEndsWhereItWouldPassFourKilobytes) {
  auto request = NameLinkedByKeyRequest();
  FakeRows rows;
  for (int n = 0; n < 5000; ++n) {
    rows.rows.push_back({50, {{-1, "n"}, {-1, "key-" + std::to_string(n) + std::string(40, 'k')}}});
  }
  WriteTablePage(*request, SearchPageSettings{"", "", kIcons, false, false}, rows);
  const std::string& header = request->extraHeader;
  const std::string prefix = "Set-Cookie: ";
  ASSERT_EQ(header.rfind(prefix + "ZeltoKeys=|key-0", 0), 0u) << header.substr(0, 80);
  ASSERT_EQ(header.back(), '\n');
  const std::string cookie = header.substr(prefix.size(), header.size() - prefix.size() - 1);
  EXPECT_LE(cookie.size(), kKeysCookieLimit);
  // A key of 46 bytes (with its bar 47) would not fit any more.
  EXPECT_GT(cookie.size() + 47, kKeysCookieLimit);
  const std::string list = KeysListFromCookie(cookie.substr(0, cookie.find(';')));
  const std::string last = list.substr(list.rfind('|') + 1);
  EXPECT_EQ(last, "key-" + std::to_string(std::count(list.begin(), list.end(), '|')) +
                      std::string(40, 'k'));
  EXPECT_EQ(NavigationTarget(ReportLink::kLast, list, "key-1" + std::string(40, 'k')), last);
  EXPECT_EQ(NavigationTarget(ReportLink::kNext, list, last), last);
  // A key the list does not hold (a row after its end) navigates nowhere but to itself.
  const std::string unlisted = "key-4999" + std::string(40, 'k');
  EXPECT_EQ(NavigationTarget(ReportLink::kPrevious, list, unlisted), unlisted);
}

TEST(TablePageTest, FailureTexts) {
  auto name = PageColumn("Name");
  name->linkKind = kLinkDetail;
  name->detailPageName = "d.htm";
  name->linkColumnName = "Name";
  name->linkColumnIndex = 0;

  {  // The search fails: the form, then the message page; no footer.
    auto request = PageRequest(PageProject({PageColumn("A")}));
    FakeRows rows;
    rows.searchOk = false;
    WriteTablePage(*request, SearchPageSettings{"", "", kIcons, false, false}, rows);
    const std::string& page = request->pageText;
    EXPECT_TRUE(
        page.ends_with("<INPUT TYPE = \"hidden\"><html><head>\n<title>Zelto</title>\n"
                       "</head>\n<body>\n<BR><B>Zelto</B><BR>Bad result set.\n"
                       "</body>\n</html>\n\n"))
        << page;
    EXPECT_EQ(page.find("Powered by"), std::string::npos);
  }
  {  // A row cannot be fetched: the rows so far, the message, no cookie, the footer.
    auto request = PageRequest(PageProject({name}));
    FakeRows rows;
    rows.rows = {{90, {{-1, "a"}}}, {80, {{-1, "b"}}}, {70, {{-1, "c"}}}};
    rows.failingRow = 1;
    WriteTablePage(*request, SearchPageSettings{"", "", kIcons, false, false}, rows);
    const std::string& page = request->pageText;
    EXPECT_NE(page.find("Key=a&Project=cars.zlt&KeyColumn=Name\">a</A></td>\n</tr>\n"
                        "Unable to fetch row: error 0<tr>\n<th colspan=2"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find(">b</A>"), std::string::npos);
    EXPECT_EQ(request->extraHeader, "");
    EXPECT_TRUE(page.ends_with("</form>\n</body>\n</html>\n"));
  }
}

// Whether the search runs, and which header and footer files frame the page.
TEST(TablePageTest, SearchOrFormOnly) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // files.
  const std::string dir = ::testing::TempDir() + "table_page_" + std::to_string(::getpid());
  ASSERT_TRUE(fs::CreateDirectories(dir));
  ASSERT_TRUE(fs::WriteFileAtomic(dir + "/results_foot.htm", "RESULTS-FOOT"));
  ASSERT_TRUE(fs::WriteFileAtomic(dir + "/search_foot.htm", "SEARCH-FOOT"));
  ASSERT_TRUE(fs::WriteFileAtomic(dir + "/search_head.htm", "SEARCH-HEAD"));
  // Header and footer are chosen by different rules. A page that searched takes the results
  // header, which is unset here and gives the built-in head. The results footer is used in the
  // header switch row alone; the other searching rows still end with the search footer.
  struct Row {
    const char* label;
    int searchWithoutTargets, targetGiven, headerSwitch;
    bool searched;
    const char* head;
    const char* foot;
  } rows[] = {
      {"first visit", 0, 0, 0, false, "SEARCH-HEAD", "SEARCH-FOOT"},
      {"search without targets", 1, 0, 0, true, "<head>\n<title>Zelto", "SEARCH-FOOT"},
      {"targets given", 0, 1, 0, true, "<head>\n<title>Zelto", "SEARCH-FOOT"},
      {"header switch", 0, 0, 3, true, "<head>\n<title>Zelto", "RESULTS-FOOT"},
  };
  for (const Row& row : rows) {
    auto project = PageProject({PageColumn("A")});
    project->searchWithoutTargets = static_cast<std::uint16_t>(row.searchWithoutTargets);
    project->searchHeaderFile = "search_head.htm";
    project->searchFooterFile = "search_foot.htm";
    project->resultsFooterFile = "results_foot.htm";
    auto request = PageRequest(std::move(project));
    request->anyTargetGiven = row.targetGiven != 0;
    request->headerSwitch = row.headerSwitch;
    FakeRows rows1;
    rows1.rows = {{50, {{-1, "v"}}}};
    WriteTablePage(*request, SearchPageSettings{dir, "", kIcons, false, false}, rows1);
    const std::string& page = request->pageText;
    // The fake counts the RunSearch calls: one for a page with results, none for the form alone.
    EXPECT_EQ(rows1.searches, row.searched ? 1 : 0) << row.label;
    EXPECT_EQ(page.find("<td>v</td>") != std::string::npos, row.searched) << row.label;
    EXPECT_TRUE(page.starts_with(std::string("<html>\n") + row.head)) << row.label;
    EXPECT_TRUE(page.ends_with(std::string("</form>\n") + row.foot + "</body>\n</html>\n"))
        << row.label;
  }
}

// A search that succeeds without rows is no failure: the footer must follow the form at once. Had
// the footer been missing, RowsOf would return "<no footer>" and the test would fail.
TEST(TablePageTest, ZeroRows) {
  auto request = PageRequest(PageProject({PageColumn("A")}));
  FakeRows rows;
  WriteTablePage(*request, SearchPageSettings{"", "", kIcons, false, false}, rows);
  EXPECT_EQ(RowsOf(request->pageText), "");
}

}  // namespace
}  // namespace zelto
