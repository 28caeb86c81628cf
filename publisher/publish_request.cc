/*
 * Runs one publisher command and supplies the request methods that handlers share. Dispatch loads
 * the configured directories and the parsed parameters into the request, finds the command's row
 * in a table and calls its handler, which adds its answer to that same request. Handlers that need
 * a project's paths call SetProjectDirectories themselves, after checking the project name.
 */
#include "publisher/publish_request.h"

#include "cgi/command_table.h"
#include "cgi/info_pages.h"
#include "cgi/request_intake.h"
#include "platform/ascii_text.h"
#include "platform/diagnostics.h"
#include "publisher/data_sources.h"
#include "publisher/file_newer.h"
#include "publisher/project_directories.h"
#include "publisher/project_names.h"
#include "publisher/project_stage.h"
#include "publisher/publish_command.h"

namespace zelto {
namespace {

// The table holds pointers to free functions taking the request, so these three wrap member
// functions to fit.
void AboutCommand(CPublishRequest& request) { request.AboutPage(); }
void VersionCommand(CPublishRequest& request) { request.VersionText(); }
void LocationCommand(CPublishRequest& request) { request.Location(); }

const PublishCommand kCommands[] = {
    {"ProjectNames", &ProjectNames}, {"Publish", &Publish},
    {"FileNewer", &FileNewer},       {"About", &AboutCommand},
    {"Version", &VersionCommand},    {"Location", &LocationCommand},
    {"DSNexists", &DSNexists},       {"CreateDSN", &CreateDSN},
    {"StageProject", &StageProject}, {"SwitchProject", &SwitchProject},
};

}  // namespace

void CPublishRequest::MessagePage(std::string_view message) {
  pageText += MessagePageHtml("Zelto Publisher", message);
  diag::NoteFailurePage(message);
}

// Keys are looked up in upper case, so the caller's spelling of the name does not matter. A
// missing parameter and an empty one both give an empty string; Publish searches the map itself
// where it must tell whether "FILESIZE" was sent.
std::string CPublishRequest::GetParam(std::string_view name) const {
  auto it = parameters.find(ToUpperAscii(name));
  return it == parameters.end() ? std::string() : it->second;
}

void CPublishRequest::AboutPage() { pageText += AboutPageHtml("Zelto Publisher Server"); }

// Without the qualifier the name would find this member instead of the free function that returns
// the text.
void CPublishRequest::VersionText() { pageText += zelto::VersionText(); }

void CPublishRequest::Location() {
  const std::string dir = GetParam("Dir");
  const ServerDirectories& d = directories;
  const struct {
    const char* word;
    const std::string* value;
  } kWords[] = {
      {"zlt", &d.zlt},
      {"WebRootDir", &d.webRootDir},
      {"ZeltoIcons", &d.zeltoIcons},
      {"ZeltoGraphics", &d.zeltoGraphics},
      {"graphics", &d.graphics},
      {"ServerProjectRootDir", &d.serverProjectRootDir},
  };
  // A word that matches no row and is not "all" adds nothing to the page.
  for (const auto& entry : kWords) {
    if (EqualsIgnoreCase(dir, entry.word)) {
      AppendPage(*entry.value);
      return;
    }
  }
  if (EqualsIgnoreCase(dir, "all")) {
    // Keeps the order of the table above; an empty value still holds its place between the commas,
    // so positions stay fixed.
    AppendPage(d.zlt + "," + d.webRootDir + "," + d.zeltoIcons + "," + d.zeltoGraphics + "," +
               d.graphics + "," + d.serverProjectRootDir);
  }
}

// Overwrites all five paths, so Publish puts the stage's folder in place only after this call.
void CPublishRequest::SetProjectDirectories(std::string_view projectName) {
  ProjectDirectories computed = ProjectDirectoriesFor(directories, projectName);
  projectDirectory = std::move(computed.project);
  iconsDirectory = std::move(computed.icons);
  cgiDirectory = std::move(computed.cgi);
  projectWebDirectory = std::move(computed.projectWeb);
  graphicsDirectory = std::move(computed.graphics);
}

std::span<const PublishCommand> PublisherCommands() { return kCommands; }

int Dispatch(CPublishRequest& request, std::span<const PublishCommand> commands,
             std::string_view command, std::string_view parameters, std::string_view cookie,
             std::string_view programName, CResponse& response) {
  // Has to come before the handler runs, since Location and SetProjectDirectories read these
  // values.
  request.directories = ReadServerSettings().directories;
  request.programName = std::string(programName);
  ParseParameters(parameters, request.parameters);
  const PublishCommand* entry = FindCommand(commands, command);
  // A row without a handler is answered like an unknown command.
  if (entry != nullptr && entry->handler != nullptr) {
    entry->handler(request);
  } else {
    request.MessagePage("No Command Specified.");
  }
  return 1;
}

int Dispatch(CPublishRequest& request, std::string_view command, std::string_view parameters,
             std::string_view cookie, std::string_view programName, CResponse& response) {
  return Dispatch(request, PublisherCommands(), command, parameters, cookie, programName, response);
}

}  // namespace zelto
