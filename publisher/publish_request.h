// The publisher's request context and dispatcher. ZeltoPub answers the desktop design tool, one
// request per publishing step, with bare words and lists in the page text; only About and the
// message page are HTML. The six configured directory values are read before every command.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cgi/response.h"
#include "cgi/server_config.h"
#include "text/form_value.h"

namespace zelto {

class CPublishRequest {
 public:
  // Appends to the page text.
  void AppendPage(std::string_view text) { pageText.append(text); }
  // Appends the message page ("Zelto Publisher" heading) around `message`, written unchanged.
  void MessagePage(std::string_view message);
  // The value of parameter `name` (any case), or empty when the request has none.
  std::string GetParam(std::string_view name) const;

  // The three answers that only report information.
  void AboutPage();
  void VersionText();
  void Location();  // the configured value named by "Dir", or all six joined by commas

  // Sets the five project directories for project `projectName` from the configured values.
  void SetProjectDirectories(std::string_view projectName);

  // Fields, in the order of the context.
  RawParameterMap parameters;  // upper-case name -> value as sent (not percent-decoded)
  std::string programName;     // "ZeltoPub.exe"
  std::string pageText;
  ServerDirectories directories;  // the six configured values, empty when absent
  // The directories a project's files go to (set by the publishing commands).
  std::string projectDirectory;
  std::string iconsDirectory;
  std::string cgiDirectory;
  std::string projectWebDirectory;
  std::string graphicsDirectory;
  // The body ended before the length its request announced (set by the program entry): the
  // commands that write refuse what it would make short.
  bool bodyCut = false;
};

// One entry of the publisher's command table; an entry without a handler answers "No Command
// Specified." until its handler exists.
struct PublishCommand {
  const char* word;
  void (*handler)(CPublishRequest& request) = nullptr;
};

// The publisher's commands: ProjectNames, Publish, FileNewer, About, Version, Location,
// DSNexists, CreateDSN, StageProject, SwitchProject.
std::span<const PublishCommand> PublisherCommands();

// Reads the six configured values, stores the program name, parses the parameters (publisher
// form) and calls the handler whose word equals `command` without regard to case (whole word),
// or answers "No Command Specified.". The cookie and the response are not used. Returns 1.
int Dispatch(CPublishRequest& request, std::string_view command, std::string_view parameters,
             std::string_view cookie, std::string_view programName, CResponse& response);
int Dispatch(CPublishRequest& request, std::span<const PublishCommand> commands,
             std::string_view command, std::string_view parameters, std::string_view cookie,
             std::string_view programName, CResponse& response);

}  // namespace zelto
