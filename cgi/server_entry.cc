#include "cgi/server_entry.h"
#include "platform/config_store.h"

#include <stdexcept>
#include <string>

#include "cgi/administrator_settings.h"
#include "cgi/command_table.h"
#include "cgi/request_intake.h"
#include "cgi/response.h"
#include "platform/cgi_environment.h"
#include "platform/diagnostics.h"
#include "platform/environment.h"
#include "platform/file_links.h"

namespace zelto {
namespace {

// The project a request worked on, as the error log names it: the one search preparation read,
// else the "PROJECT" field.
std::string ProjectForLog(const CServerRequest& context) {
  if (!context.projectName.empty()) return context.projectName;
  auto field = context.parameters.find("PROJECT");
  return field != context.parameters.end() ? field->second.Peek() : std::string();
}

}  // namespace

ProgramOutput RunServerRequest(cgienv::ByteSource& input, std::span<const ServerCommand> commands) {
  env::ClockReading clock;  // one "today" for the whole request
  diag::BeginRequest();
  // Every folder link keeps the target it first showed: a project switched to a new version while
  // the request runs is read whole from the version the request began with.
  fs::LinkPins pins;
  ProgramOutput output;
  CResponse response;
  std::string pageText;
  std::string command, project;  // for the error log
  bool logged = false;
  CgiRequest request;
  try {
    // The limits are known before a byte of the body is read. The configuration file is read
    // once: the handler's settings come from the same store.
    const config::ConfigStore configuration = config::ConfigStore::Open();
    const AdministratorSettings settings = ReadAdministratorSettings(configuration);
    int status = ReadCgiRequest(request, input, BodyForm::kRaw, settings.requestBodyLimit);
    command = request.command;
    if (status == kIntakeRead && static_cast<std::int64_t>(CountParameters(request.parameters)) >
                                     settings.requestParameterLimit) {
      status = kIntakeTooLarge;
    }
    if (status != kIntakeRead) {
      const ServerCommand* entry = FindCommand(commands, request.command);
      if (status == kIntakeTooLarge && entry != nullptr && entry->failure != nullptr) {
        entry->failure(RequestFailure::kTooLarge, IntakeMessage(status), response);
      } else {
        response.ErrorPage(IntakeMessage(status));
      }
      output.headerBlock = response.Header() + "\n\n";
    } else {
      std::string extraHeader;
      bool unavailable = false;
      {
        CServerRequest context;
        context.UseConfiguration(configuration);
        Dispatch(context, commands, request.command, request.parameters, request.cookie,
                 "ZeltoSrv.exe", response);
        std::string().swap(request.parameters);  // parsed into the map: the body is not needed
        project = ProjectForLog(context);
        // The page text becomes the body as it stands (a large page is not copied twice).
        if (response.Used() == 0) pageText = std::move(context.pageText);
        extraHeader = context.extraHeader;
        unavailable = context.dataSourceUnavailable && settings.unavailableStatus;
      }  // the context (engine, project) is gone before anything is written
      // A body that could not grow is not the answer: the visitor gets the error page, not a cut
      // one.
      if (response.Cut()) throw std::length_error("the answer could not grow to hold the page");
      // A balancer then tries another server and takes this one out of its pool.
      if (unavailable) output.headerBlock = "Status: 503 Service Unavailable\n";
      output.headerBlock += response.Header() + "\n";
      if (!extraHeader.empty()) output.headerBlock += extraHeader + "\n";
      output.headerBlock += "\n";
    }
  } catch (...) {
    // A handler that throws (memory exhausted, for instance) still gets an ordinary page; the
    // reason goes to the error log.
    cgienv::WriteErrorLog("ZeltoSrv: the request could not be completed: " + FailureText());
    logged = true;
    response = CResponse();
    const ServerCommand* entry = FindCommand(commands, request.command);
    constexpr std::string_view kIncomplete = "The request could not be completed.";
    if (entry != nullptr && entry->failure != nullptr) {
      entry->failure(RequestFailure::kIncomplete, kIncomplete, response);
    } else {
      response.ErrorPage(kIncomplete);
    }
    output.headerBlock = response.Header() + "\n\n";
    pageText.clear();
  }
  if (diag::FailureNoted() && !logged) {
    cgienv::WriteErrorLog(diag::FailureLine("ZeltoSrv", command, project));
  }
  if (response.Used() == 0) {
    output.body = std::move(pageText);
  } else {
    output.body.assign(response.Body());
  }
  return output;
}

}  // namespace zelto
