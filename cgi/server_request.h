// The search server's request context: everything one request of ZeltoSrv holds while a handler
// builds its answer (parameters, loaded project, search engine, page text, working fields), and
// the dispatcher that picks the handler by the command word.
//
// The context owns the project and the search engine through OwnedPtr: the code that loads the
// project or creates the engine installs it together with its deleter, e.g.
//   request.engine = Own(engine.release(), [](CSearchEngine* e) { e->Disconnect(); delete e; });
// On destruction the engine goes first (its deleter closes the database connection), then the
// project, then the parameters, then the texts and arrays.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cgi/owned_ptr.h"
#include "cgi/response.h"
#include "cgi/server_config.h"
#include "cgi/target_notice.h"
#include "text/form_value.h"

namespace zelto {

class CSearchEngine;
class CR7zeltoDoc;
class CZeltoColumn;

class CServerRequest {
 public:
  CServerRequest() = default;
  ~CServerRequest();
  CServerRequest(const CServerRequest&) = delete;
  CServerRequest& operator=(const CServerRequest&) = delete;

  // Appends to the page text.
  void AppendPage(std::string_view text) { pageText.append(text); }
  // A copy of the page text.
  std::string PageText() const { return pageText; }
  // Replaces the extra header line that the program entry sends after the response's header.
  void SetExtraHeader(std::string_view line) { extraHeader = std::string(line); }
  // Appends the message page ("Zelto" heading) around `message` (written unchanged) and keeps
  // the message as the last message.
  void MessagePage(std::string_view message);

  // The three answers that need no project.
  void AboutPage();
  void VersionText();
  void NoCommand();  // MessagePage "No Command Specified."

  // The value of parameter `upperName` (an upper-case name), setting its read flag; nothing if
  // the request has no such parameter.
  std::optional<std::string> GetValue(std::string_view upperName);
  // True if the request has parameter `upperName`; does not touch the read flag.
  bool HasValue(std::string_view upperName) const;

  // The server's settings (directories of the configuration), read on first use and kept for
  // the rest of the request: one reading of the configuration file and one resolution of the
  // server name per request; About and Version read none. SetSettings gives them instead.
  const ServerSettings& Settings() const;
  void SetSettings(ServerSettings settings) { settings_ = std::move(settings); }
  // The configuration store that the request already opened: Settings() reads it instead of
  // opening the file again. The store outlives the request context.
  void UseConfiguration(const config::ConfigStore& store) { configuration_ = &store; }

  // Fields, in the order of the context; handlers use them directly.
  OwnedPtr<CSearchEngine> engine = NoOwned<CSearchEngine>();
  ParameterMap parameters;  // upper-case name -> decoded value with read flag
  std::string programName;  // "ZeltoSrv.exe"
  OwnedPtr<CR7zeltoDoc> project = NoOwned<CR7zeltoDoc>();
  // The search form wrote a target (an input with a value or a hidden target) into the page.
  bool formWroteTargets = false;
  // Result columns after the project's: the columns that links name and the project lacks.
  std::vector<OwnedPtr<CZeltoColumn>> extraColumns;
  std::string projectName;  // the "PROJECT" value as the visitor gave it
  std::string cookie;
  std::string pageText;
  std::int32_t headerSwitch = 0;  // "ZLTHDR2" as an integer
  std::string extraHeader;
  bool anyTargetGiven = false;  // the request gave some column a target
  // Targets the request gave that were not used as given, in project column order.
  std::vector<TargetNotice> targetNotices;
  std::int32_t shownColumnCount = 0;
  std::string lastMessage;
  // The search could not connect to the project's data source, or lost it: with the
  // administrator's "Unavailable Status" the answer carries the status 503.
  bool dataSourceUnavailable = false;

 private:
  mutable std::optional<ServerSettings> settings_;
  const config::ConfigStore* configuration_ = nullptr;
};

// A request that its handler could not answer: one too large to read, or one whose answer could
// not be completed (the handler failed, or the answer could not grow to hold the page).
enum class RequestFailure { kTooLarge, kIncomplete };

// One entry of the command table. At most one handler is set: `page` for commands that answer
// into the page text, `response` for those that write into the response. An entry with neither
// answers like an unknown word ("No Command Specified.") until its handler exists. `failure`,
// when set, answers the command's failed requests in the command's own form (given the error
// page's message and a fresh response); without it they get the error page.
struct ServerCommand {
  const char* word;
  void (*page)(CServerRequest& request) = nullptr;
  void (*response)(CServerRequest& request, CResponse& response) = nullptr;
  void (*failure)(RequestFailure failure, std::string_view message, CResponse& response) = nullptr;
};

// The context's dispatcher: stores the cookie and program name, parses the parameter string
// into the parameter map, and calls the handler of the first entry whose word equals `command`
// without regard to case (whole word), or NoCommand. Returns 1.
int Dispatch(CServerRequest& request, std::span<const ServerCommand> commands,
             std::string_view command, std::string_view parameters, std::string_view cookie,
             std::string_view programName, CResponse& response);

// The address that answers which carry their own links (template pages, the Json answer) give
// the program: the request's SCRIPT_NAME when it ends with the program name (a path from the
// server's root), else the program name.
std::string ScriptAddress(const CServerRequest& request);

// The handlers of About and Version, for the command table.
void AboutCommand(CServerRequest& request);
void VersionCommand(CServerRequest& request);

}  // namespace zelto
