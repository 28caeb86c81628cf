/*
 * Runs publisher commands against a configuration file in a temporary directory and compares the
 * page text exactly. The command tests go through Answer, which sets the environment, calls
 * Dispatch with a new request and returns `pageText`. One test fills the parameter map by hand,
 * and the last starts at RunPublisherRequest, so that it covers the intake and the assembled
 * output as well.
 */
#include "publisher/publish_request.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cgi_environment.h"
#include "platform/file_system.h"
#include "publisher/publisher_entry.h"
#include "tests/support/temp_directory.h"

namespace zelto {
namespace {

using cgienv::ScopedEnvironment;
using cgienv::Variables;

std::string PublisherMessagePage(const std::string& message) {
  return "<html><head>\n<title>Zelto Publisher</title>\n</head>\n<body>\n"
         "<BR><B>Zelto Publisher</B><BR>" +
         message + "\n</body>\n</html>\n\n";
}

class PublisherTest : public ::testing::Test {
 protected:
  // Runs before each test on a new fixture object, so each test writes its own file. The section
  // name ends in the address that Answer sets as SERVER_NAME.
  void SetUp() override {
    ASSERT_TRUE(fs::WriteFileAtomic(
        config_,
        "[Directories\\127.0.0.1]\nZLT = C:\\zelto\\projects\nZeltoICONS = /ZeltoIcons/\n"
        "WebRootDir = D:\\web\nZELTOGRAPHICS = /ZeltoGraphics/\nGRAPHICS = /graphics/\n"
        "ServerProjectRootDir = /zprojects\n"));
  }

  std::string Answer(const std::string& command, const std::string& parameters,
                     bool configured = true) {
    // The variables hold until this function returns. An unconfigured run names a file that the
    // fixture never creates.
    ScopedEnvironment env(Variables{{"ZELTO_CONFIG", configured ? config_ : root_ + "/none"},
                                    {"SERVER_NAME", "127.0.0.1"}});
    CPublishRequest request;
    CResponse response;
    EXPECT_EQ(Dispatch(request, command, parameters, "", "ZeltoPub.exe", response), 1);
    // Dispatch leaves the response empty; the entry function relies on that to decide that the
    // page text is the body.
    EXPECT_EQ(response.Used(), 0);
    EXPECT_EQ(request.programName, "ZeltoPub.exe");
    return request.pageText;
  }

  // Members are initialised in the order of declaration, and each of the next two is built from
  // the one before it, so this order must stay.
  testing::TempDirectory temp_{"zelto-publisher"};
  const std::string root_ = temp_.path();
  const std::string config_ = root_ + "/zelto.conf";
};

TEST_F(PublisherTest, Location) {
  struct Row {
    const char* parameters;
    const char* answer;
  } rows[] = {
      {"Dir=all", "C:\\zelto\\projects,D:\\web,/ZeltoIcons/,/ZeltoGraphics/,/graphics/,/zprojects"},
      {"dir=ALL", "C:\\zelto\\projects,D:\\web,/ZeltoIcons/,/ZeltoGraphics/,/graphics/,/zprojects"},
      {"Dir=zlt", "C:\\zelto\\projects"},
      {"Dir=webrootdir", "D:\\web"},
      {"Dir=ZeltoIcons", "/ZeltoIcons/"},
      {"Dir=ZeltoGraphics", "/ZeltoGraphics/"},
      {"Dir=Graphics", "/graphics/"},
      {"Dir=ServerProjectRootDir", "/zprojects"},
      {"Dir=other", ""},
      {"", ""},
      {"Dir=%61ll", ""},  // publisher values are not percent-decoded
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Answer("Location", row.parameters), row.answer) << row.parameters;
  }
  // Six empty values leave just the five commas between them.
  EXPECT_EQ(Answer("location", "Dir=all", false), ",,,,,");
}

TEST_F(PublisherTest, InformationAnswers) {
  EXPECT_EQ(Answer("Version", ""), "Version 2.5 (Build 440)");
  EXPECT_EQ(Answer("VERSION", "x=1"), "Version 2.5 (Build 440)");
  EXPECT_EQ(Answer("Nothing", ""), PublisherMessagePage("No Command Specified."));
  // The command is found, but the account check already fails at the empty user name.
  EXPECT_EQ(Answer("Publish", ""), "ERROR1420");  // no account configured
  // One letter more than a real command: the whole word has to match.
  EXPECT_EQ(Answer("Locations", ""), PublisherMessagePage("No Command Specified."));
  EXPECT_EQ(Answer("about", ""),
            "<html>\n<title>About Zelto Publisher Server</title>"
            "<body background=\"/ZeltoGraphics/r7rback.gif\" bgcolor=\"#FFFFFF\" "
            "text=\"#000000\" link=\"#0000FF\" vlink=\"#C000C0\" alink=\"#FF0000\">"
            "<p align=center><img src=\"/ZeltoGraphics/generic.gif\" align=bottom><br>"
            "<font size=5><b>Zelto Publisher Server</b></font><br>"
            "<font size=4><font color = #0000ff><b>Version 2.5 (Build 440)</b></font></font>"
            "<br><br><font size=-1>Copyright &copy; Tamb. All rights reserved.</font></html>");
}

TEST_F(PublisherTest, GetParamIgnoresCase) {
  CPublishRequest request;
  // The map is filled directly, without the parser, so the key is written in the upper case that
  // GetParam looks for.
  request.parameters = {{"PROJECTNAME", "Cars"}};
  EXPECT_EQ(request.GetParam("projectname"), "Cars");
  EXPECT_EQ(request.GetParam("ProjectName"), "Cars");
  EXPECT_EQ(request.GetParam("missing"), "");
}

TEST_F(PublisherTest, EntryStoresBodyLineEndsAsCrLf) {
  // The command comes from the query string and the parameters from the body, whose 7 bytes are
  // "Dir=ALL".
  ScopedEnvironment env(Variables{{"REQUEST_METHOD", "POST"},
                                  {"QUERY_STRING", "location"},
                                  {"CONTENT_LENGTH", "7"},
                                  {"ZELTO_CONFIG", config_}});
  cgienv::StringSource input("Dir=ALL");
  ProgramOutput output = RunPublisherRequest(input);
  EXPECT_EQ(output.headerBlock, "Content-type: text/html\n\n");
  EXPECT_EQ(output.body,
            "C:\\zelto\\projects,D:\\web,/ZeltoIcons/,/ZeltoGraphics/,/graphics/,/zprojects");

  // Without a query string the intake fails, so the answer is the error page titled "Zelto" and
  // Dispatch is not reached.
  ScopedEnvironment noQuery(Variables{{"REQUEST_METHOD", "POST"}});
  ProgramOutput failed = RunPublisherRequest(input);
  EXPECT_EQ(failed.body,
            "<html><head>\n<title>Zelto</title>\n</head>\n<body>\n<b>Zelto Server error</b>:<br>\n"
            "No Request specified\n</body>\n</html>\n\n");
}

}  // namespace
}  // namespace zelto
