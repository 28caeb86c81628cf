// Runs the built ZeltoSrv and ZeltoPub the way a web server does: a cleared environment holding
// only CGI variables (and ZELTO_CONFIG), the body on standard input, standard output captured
// (tests/support/cgi_run.h).
// Compares the exact output bytes and the exit code. Every expected answer is also asked of one
// long-lived FastCGI process of the program (tests/support/fastcgi_run.h), one case after the
// other, with the same variables as the request's parameters: it must answer the same bytes.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "tests/support/cgi_run.h"
#include "tests/support/fastcgi_run.h"
#include "tests/support/temp_directory.h"

namespace {

// Checks the two programs from the outside with tables of requests and the answers they must
// bring. A case goes through ExpectAnswer, which adds the configuration written by SetUp, runs a
// fresh CGI process, checks its answer and error log, and then puts the same request to a FastCGI
// process kept in the fixture. The expected bytes come from the page functions below, and
// IsFailure reads them to decide whether an error log line is due. Tests that need a missing
// configuration call Run directly, because ExpectAnswer sets ZELTO_CONFIG itself.
struct Result {
  int exitCode = -1;
  std::string output;
  std::string errorLog;
};

// Whether an answer is a failure: an error page, a message page that is not About, or one of the
// publisher's error words.
bool IsFailure(const std::string& output) {
  // The header block ends at the first empty line, so the words are looked for in the body alone.
  // An answer without an empty line is taken whole.
  const std::size_t body = output.find("\n\n");
  const std::string text = body == std::string::npos ? output : output.substr(body + 2);
  // The search is case-sensitive, and that keeps About out: its closing tags are in small letters,
  // while MessagePage writes them in capitals. ERROR counts only at the very start of the body.
  return text.find("<b>Zelto Server error</b>") != std::string::npos ||
         text.find("</B><BR>") != std::string::npos || text.rfind("ERROR", 0) == 0;
}

// GoogleTest builds a new fixture for each test, so the directory, the configuration file and the
// FastCGI processes are shared by the cases of one test but not between tests.
class ProgramTest : public ::testing::Test {
 protected:
  // The Location answers must repeat the six values written here. A failed ASSERT in SetUp keeps
  // the test body from running, so no case is tried without its configuration.
  void SetUp() override {
    ASSERT_TRUE(zelto::fs::WriteFileAtomic(
        config_, "; sample\n[Directories\\127.0.0.1]\nZLT = " + root_ +
                     "/projects\nZeltoIcons = /ZeltoIcons/\nWebRootDir = " + root_ +
                     "/htdocs\nZELTOGRAPHICS = /ZeltoGraphics/\nGRAPHICS = /graphics/\n"
                     "ServerProjectRootDir = /zprojects\n"));
  }

  // Runs `program` with `env` as its environment and `input` on standard input.
  Result Run(const char* program, const std::map<std::string, std::string>& env,
             const std::string& input = "") {
    std::vector<std::string> texts;
    for (const auto& [name, value] : env) texts.push_back(name + "=" + value);
    zelto::testing::CgiAnswer answer = zelto::testing::RunCgi(program, texts, input);
    return {answer.exitCode, answer.raw, answer.errorLog};
  }

  // Runs `program` with `env`, the test's configuration and `input`: it exits 0 with `output`.
  void ExpectAnswer(const std::string& label, const char* program,
                    std::map<std::string, std::string> env, const std::string& input,
                    const std::string& output) {
    env["ZELTO_CONFIG"] = config_;
    Result result = Run(program, env, input);
    EXPECT_EQ(result.exitCode, 0) << label;
    EXPECT_EQ(result.output, output) << label;
    // A failure leaves one line for the site owner in the error log; other answers none.
    const std::string name = program == std::string(ZELTO_SRV_PATH) ? "ZeltoSrv" : "ZeltoPub";
    if (IsFailure(output)) {
      EXPECT_EQ(result.errorLog.rfind(name + ": command=\"", 0), 0u) << label << result.errorLog;
      // The first line feed must be the last character, which means exactly one complete line. For
      // an empty log both sides wrap to the same value and agree, so it is the prefix check above
      // that catches a missing line.
      EXPECT_EQ(result.errorLog.find('\n'), result.errorLog.size() - 1) << label;
    } else {
      EXPECT_EQ(result.errorLog, "") << label;
    }
    std::vector<std::string> variables;
    for (const auto& [variable, value] : env) variables.push_back(variable + "=" + value);
    // Looking up a new program puts a null pointer in the map, and the reference lets the block
    // below fill that same entry. Later cases reuse the process, so anything one request leaves
    // behind can show up in the next answer.
    std::unique_ptr<zelto::testing::FastCgiProgram>& process = fastCgi_[program];
    if (!process) {
      process = std::make_unique<zelto::testing::FastCgiProgram>(program,
                                                                 std::vector<std::string>{}, root_);
    }
    zelto::testing::CgiAnswer answer = process->Ask(variables, input);
    EXPECT_EQ(answer.exitCode, 0) << label << " (FastCGI)";
    EXPECT_EQ(answer.raw, output) << label << " (FastCGI)";
    EXPECT_EQ(process->lastErrors(), result.errorLog) << label << " (FastCGI error stream)";
  }

  // Members are initialised in the order they are declared: root_ reads temp_ and config_ reads
  // root_, so these three must keep their order. fastCgi_ comes last and is destroyed first, while
  // temp_ still exists.
  zelto::testing::TempDirectory temp_{"zelto-program"};
  const std::string root_ = temp_.path();
  const std::string config_ = root_ + "/zelto.conf";
  // One FastCGI process per program for the whole test, started on its first case.
  std::map<std::string, std::unique_ptr<zelto::testing::FastCgiProgram>> fastCgi_;
};

// RequestLimits tells the programs apart by the address of this array, so its rows must name kSrv
// itself and not an equal path.
const char kSrv[] = ZELTO_SRV_PATH;
const char kPub[] = ZELTO_PUB_PATH;
const std::string kHtml = "Content-type: text/html\n\n";

std::string ErrorPage(const std::string& text) {
  return kHtml + "<html><head>\n<title>Zelto</title>\n</head>\n<body>\n" +
         "<b>Zelto Server error</b>:<br>\n" + text + "\n</body>\n</html>\n\n";
}
std::string MessagePage(const std::string& name, const std::string& text) {
  return kHtml + "<html><head>\n<title>" + name + "</title>\n</head>\n<body>\n<BR><B>" + name +
         "</B><BR>" + text + "\n</body>\n</html>\n\n";
}
// Unlike the two pages above, this one has no line feed at its end. Its picture paths begin with
// the ZELTOGRAPHICS value that SetUp writes.
std::string About(const std::string& product) {
  return kHtml + "<html>\n<title>About " + product + "</title>" +
         "<body background=\"/ZeltoGraphics/r7rback.gif\" bgcolor=\"#FFFFFF\" text=\"#000000\" "
         "link=\"#0000FF\" vlink=\"#C000C0\" alink=\"#FF0000\">"
         "<p align=center><img src=\"/ZeltoGraphics/generic.gif\" align=bottom><br>"
         "<font size=5><b>" +
         product +
         "</b></font><br>"
         "<font size=4><font color = #0000ff><b>Version 2.5 (Build 440)</b></font></font><br><br>"
         "<font size=-1>Copyright &copy; Tamb. All rights reserved.</font></html>";
}
const std::string kVersion = kHtml + "Version 2.5 (Build 440)";

// env leaves out ZELTO_CONFIG, which ExpectAnswer adds. input is a std::string so that it can hold
// NUL bytes; a literal with a NUL inside needs its length given.
struct Case {
  const char* label;
  std::map<std::string, std::string> env;
  std::string input;
  std::string output;
};

TEST_F(ProgramTest, SearchServerAnswers) {
  // 1 << 20 is 1,048,576; less 2 it leaves 1,048,574 percent signs, and the two bytes of "x="
  // bring the body to exactly 1 MiB.
  const std::string megabyte((1 << 20) - 2, '%');  // with "x=", the largest body taken
  // The command is the query's text up to the first &. The rows with a wrong, negative or
  // overflowing CONTENT_LENGTH expect the normal answer, so a bad length must not turn into an
  // error page. In the NUL row the 9 bytes include the literal's own closing NUL.
  const Case cases[] = {
      {"version", {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "Version"}}, "", kVersion},
      {"version with a parameter",
       {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "Version&x=1"}},
       "",
       kVersion},
      {"about", {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "about"}}, "", About("Zelto Server")},
      {"ABOUT", {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "ABOUT"}}, "", About("Zelto Server")},
      {"unknown word",
       {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "Nothing"}},
       "",
       MessagePage("Zelto", "No Command Specified.")},
      {"missing project",
       {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "Table&Project=Cars"}},
       "",
       MessagePage("Zelto", "Error reading project file Cars.")},
      {"no method", {{"QUERY_STRING", "Version"}}, "", ErrorPage("No CGI Request Method")},
      {"no query",
       {{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", "3"}},
       "x=1",
       ErrorPage("No Request specified")},
      {"empty query",
       {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", ""}},
       "",
       ErrorPage("No Command Request specified")},
      {"empty command word",
       {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "&Project=x"}},
       "",
       ErrorPage("No Command Request specified")},
      {"post",
       {{"REQUEST_METHOD", "POST"}, {"QUERY_STRING", "Version&y"}, {"CONTENT_LENGTH", "3"}},
       "x=1",
       kVersion},
      {"huge length",
       {{"REQUEST_METHOD", "POST"},
        {"QUERY_STRING", "Version"},
        {"CONTENT_LENGTH", "99999999999999999999999999"}},
       "x=1",
       kVersion},
      {"length of 2^63-1",
       {{"REQUEST_METHOD", "POST"},
        {"QUERY_STRING", "Version"},
        {"CONTENT_LENGTH", "9223372036854775807"}},
       "x=1",
       kVersion},
      {"negative length",
       {{"REQUEST_METHOD", "POST"}, {"QUERY_STRING", "Version"}, {"CONTENT_LENGTH", "-5"}},
       "x=1",
       kVersion},
      {"non-numeric length",
       {{"REQUEST_METHOD", "POST"}, {"QUERY_STRING", "about"}, {"CONTENT_LENGTH", "abc"}},
       "x=1",
       About("Zelto Server")},
      {"length larger than the body",
       {{"REQUEST_METHOD", "POST"}, {"QUERY_STRING", "Version"}, {"CONTENT_LENGTH", "1000"}},
       "x=1",
       kVersion},
      {"nul in the body",
       {{"REQUEST_METHOD", "POST"}, {"QUERY_STRING", "Nothing"}, {"CONTENT_LENGTH", "9"}},
       std::string("x=1\0\0\xff=%", 9),
       MessagePage("Zelto", "No Command Specified.")},
      {"a megabyte of broken escapes in the body",
       {{"REQUEST_METHOD", "POST"},
        {"QUERY_STRING", "Version"},
        {"CONTENT_LENGTH", std::to_string(megabyte.size() + 2)}},
       "x=" + megabyte,
       kVersion},
      {"broken escapes in the query",
       {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "Version&%=%&%zz=%4&=&&x=%"}},
       "",
       kVersion},
      {"long query string",
       {{"REQUEST_METHOD", "GET"},
        {"QUERY_STRING", "Version&v=" + std::string(100000, '%') + "&" + std::string(20000, '=')}},
       "",
       kVersion},
  };
  for (const Case& c : cases) ExpectAnswer(c.label, kSrv, c.env, c.input, c.output);
}

// Bodies and parameter counts beyond the administrator's limits are refused before anything is
// parsed: the error page in ZeltoSrv, the word of an upload that could not be written in ZeltoPub.
TEST_F(ProgramTest, RequestLimits) {
  auto post = [](const char* command, const std::string& body) {
    return std::map<std::string, std::string>{{"REQUEST_METHOD", "POST"},
                                              {"QUERY_STRING", command},
                                              {"CONTENT_LENGTH", std::to_string(body.size())}};
  };
  // pairs(3) gives p0=1&p1=1&p2=1. With 10,001 pairs the text is 78,898 bytes, far below 1 MiB, so
  // the parameter count alone can cause the refusal.
  auto pairs = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += (i ? "&p" : "p") + std::to_string(i) + "=1";
    return text;
  };
  const std::string tooLarge = ErrorPage("Request too large");
  // The second row's body is 2 + 1,048,575 = 1,048,577 bytes, one over the search server's
  // default. The publisher takes more than 2 MiB in the same table, so its limit is a separate and
  // larger one.
  struct Row {
    const char* label;
    const char* program;
    std::string body;
    std::string output;
  } defaults[] = {
      {"a body of 1 MiB", kSrv, "x=" + std::string((1 << 20) - 2, 'y'), kVersion},
      {"a byte more", kSrv, "x=" + std::string((1 << 20) - 1, 'y'), tooLarge},
      {"10,000 parameters", kSrv, pairs(10000), kVersion},
      {"10,001 parameters", kSrv, pairs(10001), tooLarge},
      {"publisher: 2 MiB", kPub, "Dir=zlt&x=" + std::string(2 << 20, 'y'),
       kHtml + root_ + "/projects"},
  };
  for (const Row& row : defaults) {
    ExpectAnswer(row.label, row.program,
                 post(row.program == kSrv ? "Version" : "Location", row.body), row.body,
                 row.output);
  }

  // The limits are settings; a parameter string in the query counts as well.
  ASSERT_TRUE(zelto::fs::WriteFileAtomic(
      config_,
      "[Directories\\127.0.0.1]\nZLT = " + root_ +
          "/projects\n[Administrator]\n"
          "Request Body Limit = 10\nRequest Parameter Limit = 2\nPublisher Body Limit = 10\n"));
  // x=12345678 is 10 bytes and passes, x=123456789 is 11 and does not: a limit is the largest size
  // still accepted. The FastCGI processes from the first table are still running, so they too must
  // follow the rewritten file.
  Row configured[] = {
      {"ten bytes", kSrv, "x=12345678", kVersion},
      {"eleven bytes", kSrv, "x=123456789", tooLarge},
      {"three parameters", kSrv, "a=1&b=2&c=3", tooLarge},
      {"publisher: ten bytes", kPub, "Dir=zlt&xy", kHtml + root_ + "/projects"},
      {"publisher: eleven bytes", kPub, "Dir=zlt&xyz", kHtml + "ERROR1410"},
  };
  for (const Row& row : configured) {
    ExpectAnswer(row.label, row.program,
                 post(row.program == kSrv ? "Version" : "Location", row.body), row.body,
                 row.output);
  }
  // A GET without a body leaves only the parameter count of the query to exceed a limit: a, b and
  // c are three where two are allowed. Run adds no configuration, so ZELTO_CONFIG is given here.
  Result query = Run(kSrv, {{"REQUEST_METHOD", "GET"},
                            {"QUERY_STRING", "Version&a=1&b=2&c=3"},
                            {"ZELTO_CONFIG", config_}});
  EXPECT_EQ(query.output, tooLarge);
}

TEST_F(ProgramTest, PublisherAnswers) {
  // The answer has an order of its own: the web root comes second although the configuration file
  // names ZeltoIcons before it.
  const std::string all = root_ + "/projects," + root_ +
                          "/htdocs,/ZeltoIcons/,/ZeltoGraphics/,"
                          "/graphics/,/zprojects";
  // The command word and the value of Dir are accepted in small letters and in others, and a
  // request without Dir gets the bare header. In the last row the 12 bytes are Dir=zlt, a NUL and
  // &x=1; the NUL must not spoil the lookup of zlt.
  const Case cases[] = {
      {"location all",
       {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "Location&Dir=all"}},
       "",
       kHtml + all},
      {"location zlt",
       {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "Location&Dir=zlt"}},
       "",
       kHtml + root_ + "/projects"},
      {"posted location",
       {{"REQUEST_METHOD", "POST"}, {"QUERY_STRING", "location"}, {"CONTENT_LENGTH", "7"}},
       "Dir=ALL",
       kHtml + all},
      {"location without dir",
       {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "Location"}},
       "",
       kHtml},
      {"version", {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "Version"}}, "", kVersion},
      {"about",
       {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "About"}},
       "",
       About("Zelto Publisher Server")},
      {"unknown word",
       {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "Nothing"}},
       "",
       MessagePage("Zelto Publisher", "No Command Specified.")},
      {"no method", {{"QUERY_STRING", "Version"}}, "", ErrorPage("No CGI Request Method")},
      {"empty command word",
       {{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "&Dir=all"}},
       "",
       ErrorPage("No Command Request specified")},
      {"huge length",
       {{"REQUEST_METHOD", "POST"},
        {"QUERY_STRING", "Location"},
        {"CONTENT_LENGTH", "99999999999999999999"}},
       "Dir=zlt&x=1\n",
       kHtml + root_ + "/projects"},
      {"nul in the body",
       {{"REQUEST_METHOD", "POST"}, {"QUERY_STRING", "Location"}, {"CONTENT_LENGTH", "12"}},
       std::string("Dir=zlt\0&x=1", 12),
       kHtml + root_ + "/projects"},
  };
  for (const Case& c : cases) ExpectAnswer(c.label, kPub, c.env, c.input, c.output);
}

// Without a configured project directory no project is found: the name is not read from the
// root of the file system (or from the working directory).
TEST_F(ProgramTest, SearchServerWithoutConfigurationFindsNoProject) {
  ASSERT_TRUE(zelto::fs::WriteFileAtomic(root_ + "/Evil.zlt", "not a project"));
  // With root_ as /tmp/a this is tmp/a/Evil, which turns into the real file's path if an empty
  // project directory is joined to it with a slash. The plain name Evil covers a lookup relative
  // to the working directory.
  const std::string fromRoot = root_.substr(1) + "/Evil";
  for (const char* config : {"/nonexistent/zelto.conf", ""}) {
    for (const std::string& name : {fromRoot, std::string("Evil")}) {
      // Run is used because ExpectAnswer would put the valid configuration in place of the missing
      // or empty one.
      Result result = Run(kSrv, {{"REQUEST_METHOD", "GET"},
                                 {"QUERY_STRING", "Table&Project=" + name},
                                 {"ZELTO_CONFIG", config}});
      EXPECT_EQ(result.exitCode, 0);
      EXPECT_EQ(result.output, MessagePage("Zelto", "Error reading project file " + name + "."))
          << config << " " << name;
    }
  }
}

TEST_F(ProgramTest, PublisherWithoutConfiguration) {
  for (const char* config : {"/nonexistent/zelto.conf", ""}) {
    Result result = Run(kPub, {{"REQUEST_METHOD", "GET"},
                               {"QUERY_STRING", "Location&Dir=all"},
                               {"ZELTO_CONFIG", config}});
    EXPECT_EQ(result.exitCode, 0);
    // Five commas separate six empty values, so each setting keeps its place in the list even when
    // it has none.
    EXPECT_EQ(result.output, kHtml + ",,,,,") << config;
  }
}

}  // namespace
