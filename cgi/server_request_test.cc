/*
 * Tests the request context and dispatcher directly, then whole requests through RunServerRequest.
 * Small handlers stand in for real commands, each provoking one outcome: page text, response body,
 * extra header line, exception, overflow or an unreachable data source. The dispatch tests look at
 * what the handler left in the context and the response; the entry tests set CGI variables and
 * compare the finished header block and body. Expected pages are written out as text, so a change
 * in the markup shows up here as a failure.
 */
#include "cgi/server_request.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "cgi/server_entry.h"
#include "platform/cgi_environment.h"
#include "platform/file_system.h"
#include "tests/support/temp_directory.h"

namespace zelto {

// Stand-ins for the project and engine, to check who frees what and in which order.
class CSearchEngine {
 public:
  explicit CSearchEngine(std::vector<std::string>* log) : log_(log) {}
  ~CSearchEngine() { log_->push_back("engine deleted"); }
  void Disconnect() { log_->push_back("connection closed"); }
  // Borrowed: the log has to outlive the object, whose destructor still writes to it.
  std::vector<std::string>* log_;
};
// Like the engine above, this defines a name that the request header merely declares, so the real
// class must not be linked into the same test program. The context can free both without knowing
// their definitions because the deleter travels with the pointer.
class CR7zeltoDoc {
 public:
  explicit CR7zeltoDoc(std::vector<std::string>* log) : log_(log) {}
  ~CR7zeltoDoc() { log_->push_back("project deleted"); }
  std::vector<std::string>* log_;
};

namespace {

std::string MessagePageOf(const std::string& message) {
  return "<html><head>\n<title>Zelto</title>\n</head>\n<body>\n<BR><B>Zelto</B><BR>" + message +
         "\n</body>\n</html>\n\n";
}

// The "-" marks a parameter that was not given, so the page shows whether the parameters were
// parsed before the handler ran.
void PageHandler(CServerRequest& request) {
  request.AppendPage("page:" + request.GetValue("X").value_or("-"));
}
void ResponseHandler(CServerRequest& request, CResponse& response) {
  response.AppendText("response");
}

// Tests use "Nothing" as the unknown word, so no entry may take that name.
const ServerCommand kCommands[] = {
    {"Table", &PageHandler, nullptr},  {"Data", nullptr, &ResponseHandler},
    {"Template", nullptr, nullptr},  // not built yet
    {"About", &AboutCommand, nullptr}, {"Version", &VersionCommand, nullptr},
};

struct DispatchResult {
  std::string page, body, cookie, program;
};

// Returns copies, because the context and the response end with this function. The check inside is
// an EXPECT since an ASSERT needs a function that returns void.
DispatchResult RunDispatch(const std::string& command, const std::string& parameters) {
  CServerRequest request;
  CResponse response;
  EXPECT_EQ(Dispatch(request, kCommands, command, parameters, "C=1", "ZeltoSrv.exe", response), 1);
  return {request.PageText(), std::string(response.Body()), request.cookie, request.programName};
}

// The row "X=2&x=3" expects 3: both names become "X" in the parameter map, and the later value
// replaces the earlier one. "Tables" and "Tab" guard against matching by prefix in either
// direction.
TEST(DispatchTest, PicksTheHandlerByWholeWordWithoutCase) {
  struct Row {
    const char* command;
    const char* parameters;
    std::string page, body;
  } rows[] = {
      {"Table", "x=1", "page:1", ""},
      {"table", "", "page:-", ""},
      {"TABLE", "X=2&x=3", "page:3", ""},
      {"Tables", "", MessagePageOf("No Command Specified."), ""},
      {"Tab", "", MessagePageOf("No Command Specified."), ""},
      {"data", "", "", "response"},
      {"Template", "", MessagePageOf("No Command Specified."), ""},
      {"Nothing", "", MessagePageOf("No Command Specified."), ""},
      {"Version", "x=1", "Version 2.5 (Build 440)", ""},
  };
  for (const Row& row : rows) {
    DispatchResult result = RunDispatch(row.command, row.parameters);
    EXPECT_EQ(result.page, row.page) << row.command;
    EXPECT_EQ(result.body, row.body) << row.command;
    EXPECT_EQ(result.cookie, "C=1");
    EXPECT_EQ(result.program, "ZeltoSrv.exe");
  }
}

TEST(DispatchTest, AboutPage) {
  for (const char* word : {"About", "about", "ABOUT"}) {
    EXPECT_EQ(RunDispatch(word, "").page,
              "<html>\n<title>About Zelto Server</title>"
              "<body background=\"/ZeltoGraphics/r7rback.gif\" bgcolor=\"#FFFFFF\" "
              "text=\"#000000\" link=\"#0000FF\" vlink=\"#C000C0\" alink=\"#FF0000\">"
              "<p align=center><img src=\"/ZeltoGraphics/generic.gif\" align=bottom><br>"
              "<font size=5><b>Zelto Server</b></font><br>"
              "<font size=4><font color = #0000ff><b>Version 2.5 (Build 440)</b></font></font>"
              "<br><br><font size=-1>Copyright &copy; Tamb. All rights reserved.</font></html>");
  }
}

TEST(CServerRequestTest, MessagePageKeepsTheLastMessage) {
  CServerRequest request;
  request.MessagePage("Project field not found.");
  EXPECT_EQ(request.PageText(), MessagePageOf("Project field not found."));
  EXPECT_EQ(request.lastMessage, "Project field not found.");
}

TEST(CServerRequestTest, GetValueSetsTheReadFlag) {
  CServerRequest request;
  CResponse response;
  // The unknown word leads to NoCommand, which reads no parameter, so the map is filled while the
  // read flags are still untouched.
  Dispatch(request, kCommands, "Nothing", "Project=Cars&Other=1", "", "ZeltoSrv.exe", response);
  EXPECT_TRUE(request.HasValue("PROJECT"));
  // Comes after HasValue on purpose, to show that asking whether a parameter exists does not count
  // as reading it.
  EXPECT_FALSE(request.parameters.at("PROJECT").WasRead());
  EXPECT_EQ(request.GetValue("PROJECT"), "Cars");
  EXPECT_TRUE(request.parameters.at("PROJECT").WasRead());
  // Reading one parameter leaves the flags of the others alone.
  EXPECT_FALSE(request.parameters.at("OTHER").WasRead());
  EXPECT_EQ(request.GetValue("MISSING"), std::nullopt);
  EXPECT_EQ(request.GetValue("project"), std::nullopt);  // names are stored upper-case
}

TEST(CServerRequestTest, EngineIsReleasedBeforeTheProject) {
  // Declared outside the inner block, so that it is still there when the context's destructor
  // makes both objects write their last entries.
  std::vector<std::string> log;
  {
    CServerRequest request;
    // The project is installed before the engine, yet the engine must go first: the expected order
    // comes from the context's destructor and not from the order of these assignments.
    request.project = Own(std::make_unique<CR7zeltoDoc>(&log));
    request.engine = Own(new CSearchEngine(&log), [](CSearchEngine* engine) {
      engine->Disconnect();
      delete engine;
    });
  }
  EXPECT_EQ(log,
            (std::vector<std::string>{"connection closed", "engine deleted", "project deleted"}));
}

void CookieHandler(CServerRequest& request) {
  // The line brings its own line feed. The program entry adds one after the extra header and one
  // to close the block, hence the three line feeds at the end of the expected header.
  request.SetExtraHeader("Set-Cookie: ZeltoKeys=1,2; path=/; expires=\n");
  request.AppendPage("rows");
}
void ImageHandler(CServerRequest& request, CResponse& response) {
  // Must not reach the visitor: once the response holds bytes, RunServerRequest sends those and
  // drops the page text.
  request.AppendPage("ignored");
  response.SendImage("GIF89a", 6, "gif");
}
// Stands for memory running out in a handler; the exception has to end in an ordinary error page
// and not leave RunServerRequest.
void ThrowingHandler(CServerRequest&) { throw std::bad_alloc(); }
// Writes a start and then more than the body can ever hold (the 32-bit size would overflow).
void OverflowHandler(CServerRequest&, CResponse& response) {
  response.AppendText("the start of a page");
  // A single byte really exists behind the pointer, so the response has to refuse the length
  // before it copies anything. The 19 characters already written plus 2147483647 exceed what a
  // 32-bit signed size can hold.
  static const char byte = 'x';
  response.AppendBytes(&byte, std::numeric_limits<std::int32_t>::max());
}

// A search whose data source did not answer.
void UnreachableHandler(CServerRequest& request) {
  // The flag alone leaves the header unchanged; the status line also needs the administrator's
  // setting.
  request.dataSourceUnavailable = true;
  request.MessagePage("<p>Unable to connect");
}

// No entry has a failure handler, so requests that fail here get the general error page.
const ServerCommand kEntryCommands[] = {
    {"Unreachable", &UnreachableHandler, nullptr},
    {"Cookie", &CookieHandler, nullptr},
    {"Binary", nullptr, &ImageHandler},
    {"Throw", &ThrowingHandler, nullptr},
    {"Overflow", nullptr, &OverflowHandler},
    {"Version", &VersionCommand, nullptr},
};

// The throwing and the overflowing handler arrive at the same page by different ways: one throws
// itself, the other returns normally and the entry throws on finding the response cut. Both then
// start from a fresh response, which is why "the start of a page" is missing from the expected
// body. The request without a method fails at intake, before any handler is chosen.
TEST(RunServerRequestTest, HeaderBlockAndBody) {
  struct Row {
    const char* label;
    cgienv::Variables env;
    std::string header, body;
  } rows[] = {
      {"version",
       {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "Version"}},
       "Content-type: text/html\n\n",
       "Version 2.5 (Build 440)"},
      {"cookie line ending in a line feed",
       {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "Cookie"}},
       "Content-type: text/html\nSet-Cookie: ZeltoKeys=1,2; path=/; expires=\n\n\n",
       "rows"},
      {"response body wins over page text",
       {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "binary"}},
       "Content-type: image/gif\nContent-length: 6\n\n",
       "GIF89a"},
      {"no method",
       {{"QUERY_STRING", "Version"}},
       "Content-type: text/html\n\n",
       "<html><head>\n<title>Zelto</title>\n</head>\n<body>\n<b>Zelto Server error</b>:<br>\n"
       "No CGI Request Method\n</body>\n</html>\n\n"},
      {"throwing handler",
       {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "Throw"}},
       "Content-type: text/html\n\n",
       "<html><head>\n<title>Zelto</title>\n</head>\n<body>\n<b>Zelto Server error</b>:<br>\n"
       "The request could not be completed.\n</body>\n</html>\n\n"},
      {"an answer that could not grow is not sent cut",
       {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "Overflow"}},
       "Content-type: text/html\n\n",
       "<html><head>\n<title>Zelto</title>\n</head>\n<body>\n<b>Zelto Server error</b>:<br>\n"
       "The request could not be completed.\n</body>\n</html>\n\n"},
  };
  for (const Row& row : rows) {
    cgienv::ScopedEnvironment env(row.env);
    // Empty because these are GET requests, whose command and parameters come from QUERY_STRING.
    cgienv::StringSource input("");
    ProgramOutput output = RunServerRequest(input, kEntryCommands);
    EXPECT_EQ(output.headerBlock, row.header) << row.label;
    EXPECT_EQ(output.body, row.body) << row.label;
  }
}

// With "Unavailable Status", a page that could not reach its data source carries the status 503
// (for a balancer's retry), its body unchanged; without it, the page is answered as always.
TEST(RunServerRequestTest, UnreachableDataSourceIs503WhenTheAdministratorAsks) {
  testing::TempDirectory dir;
  const std::string config = dir.path() + "/zelto.conf";
  const std::string body =
      "<html><head>\n<title>Zelto</title>\n</head>\n<body>\n<BR><B>Zelto</B><BR><p>Unable to "
      "connect\n</body>\n</html>\n\n";
  for (const bool asked : {false, true}) {
    // Written before the request starts, since RunServerRequest opens the configuration itself on
    // each call.
    ASSERT_TRUE(fs::WriteFileAtomic(config, std::string("[Administrator]\nUnavailable Status = ") +
                                                (asked ? "1" : "0") + "\n"));
    // Version is the control: it reaches no data source, so it must not carry the 503 even when
    // the setting is on.
    for (const char* command : {"Unreachable", "Version"}) {
      cgienv::ScopedEnvironment env(cgienv::Variables{
          {"REQUEST_METHOD", "GET"}, {"QUERY_STRING", command}, {"ZELTO_CONFIG", config}});
      cgienv::StringSource input("");
      ProgramOutput output = RunServerRequest(input, kEntryCommands);
      const bool unavailable = asked && std::string_view(command) == "Unreachable";
      EXPECT_EQ(output.headerBlock,
                std::string(unavailable ? "Status: 503 Service Unavailable\n" : "") +
                    "Content-type: text/html\n\n")
          << command << " " << asked;
      if (std::string_view(command) == "Unreachable") {
        EXPECT_EQ(output.body, body);
      }
    }
  }
}

TEST(RunServerRequestTest, MegabyteQueryWithBrokenEscapes) {
  // The first name consists of 1,048,576 percent signs, none of which begins a valid escape, and
  // the values end in the middle of one. The decoder must neither read past the end nor fail, and
  // Version, which uses no parameters, must answer as usual. The query is long but holds just two
  // name and value pairs, so it tests size and not the number of parameters.
  std::string query = "Version&" + std::string(1 << 20, '%') + "=%4&%zz=%";
  cgienv::ScopedEnvironment env(
      cgienv::Variables{{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", query}});
  cgienv::StringSource input("");
  ProgramOutput output = RunServerRequest(input, kEntryCommands);
  EXPECT_EQ(output.headerBlock, "Content-type: text/html\n\n");
  EXPECT_EQ(output.body, "Version 2.5 (Build 440)");
}

}  // namespace
}  // namespace zelto
