/*
 * Fills the context of one request and hands it to the handler that the command word selects.
 * Dispatch stores cookie and program name and parses the parameters before the handler runs; the
 * handler then adds to the page text or writes into the response. Settings are resolved when first
 * asked for, so commands that need none cost no configuration reading.
 */
#include "cgi/server_request.h"

#include "cgi/command_table.h"
#include "cgi/info_pages.h"
#include "cgi/request_intake.h"
#include "platform/ascii_text.h"
#include "platform/cgi_environment.h"
#include "platform/diagnostics.h"

namespace zelto {

// The explicit order matters: members are destroyed in reverse order of declaration, so the
// engine, declared first, would otherwise outlive the project.
CServerRequest::~CServerRequest() {
  engine.reset();  // closes the database connection, then frees the engine
  project.reset();
  parameters.clear();
}

void CServerRequest::MessagePage(std::string_view message) {
  pageText += MessagePageHtml("Zelto", message);
  lastMessage = std::string(message);
  diag::NoteFailurePage(message);
}

void CServerRequest::AboutPage() { pageText += AboutPageHtml("Zelto Server"); }

void CServerRequest::VersionText() { pageText += zelto::VersionText(); }

void CServerRequest::NoCommand() { MessagePage("No Command Specified."); }

// Fills a mutable cache, so a store given through UseConfiguration counts only if it arrives
// before the first call.
const ServerSettings& CServerRequest::Settings() const {
  if (!settings_) {
    settings_ =
        configuration_ != nullptr ? ReadServerSettings(*configuration_) : ReadServerSettings();
  }
  return *settings_;
}

std::optional<std::string> CServerRequest::GetValue(std::string_view upperName) {
  auto it = parameters.find(upperName);
  if (it == parameters.end()) return std::nullopt;
  return it->second.Take();
}

bool CServerRequest::HasValue(std::string_view upperName) const {
  return parameters.find(upperName) != parameters.end();
}

int Dispatch(CServerRequest& request, std::span<const ServerCommand> commands,
             std::string_view command, std::string_view parameters, std::string_view cookie,
             std::string_view programName, CResponse& response) {
  request.cookie = std::string(cookie);
  request.programName = std::string(programName);
  ParseParameters(parameters, request.parameters);
  const ServerCommand* entry = FindCommand(commands, command);
  if (entry != nullptr && entry->page != nullptr) {
    entry->page(request);
  } else if (entry != nullptr && entry->response != nullptr) {
    entry->response(request, response);
  } else {
    request.NoCommand();
  }
  return 1;
}

std::string ScriptAddress(const CServerRequest& request) {
  std::optional<std::string> script = cgienv::GetEnvironment("SCRIPT_NAME");
  const std::string& program = request.programName;
  // The length test comes first because a shorter script name would make the subtraction wrap and
  // substr throw. For "/cgi/zeltosrv.exe" (17 characters) and "ZeltoSrv.exe" (12), the tail from
  // position 5 matches without regard to case, and the whole path is returned.
  const bool fits =
      script && script->size() >= program.size() &&
      EqualsIgnoreCase(std::string_view(*script).substr(script->size() - program.size()), program);
  return fits ? *script : program;
}

void AboutCommand(CServerRequest& request) { request.AboutPage(); }

void VersionCommand(CServerRequest& request) { request.VersionText(); }

}  // namespace zelto
