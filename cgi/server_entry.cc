#include "cgi/server_entry.h"

#include <stdexcept>
#include <string>

#include "cgi/request_intake.h"
#include "cgi/response.h"
#include "platform/cgi_environment.h"
#include "platform/environment.h"

namespace zelto {

ProgramOutput RunServerRequest(cgienv::ByteSource& input,
                               std::span<const ServerCommand> commands) {
  env::ClockReading clock;  // one "today" for the whole request
  ProgramOutput output;
  CResponse response;
  try {
    CgiRequest request;
    int status = ReadCgiRequest(request, input, BodyForm::kRaw);
    if (status != kIntakeRead) {
      output.headerBlock = response.Header() + "\n\n";
      response.ErrorPage(IntakeMessage(status));
    } else {
      std::string extraHeader;
      {
        CServerRequest context;
        Dispatch(context, commands, request.command, request.parameters, request.cookie,
                 "ZeltoSrv.exe", response);
        if (response.Used() == 0) response.AppendText(context.pageText);
        extraHeader = context.extraHeader;
      }  // the context (engine, project) is gone before anything is written
      // A body that could not grow is not the answer: the visitor gets the error page, not a cut one.
      if (response.Cut()) throw std::length_error("the answer could not grow to hold the page");
      output.headerBlock = response.Header() + "\n";
      if (!extraHeader.empty()) output.headerBlock += extraHeader + "\n";
      output.headerBlock += "\n";
    }
  } catch (...) {
    // A handler that throws (memory exhausted, for instance) still gets an ordinary page; the
    // reason goes to the error log.
    cgienv::WriteErrorLog("ZeltoSrv: the request could not be completed: " + FailureText());
    response = CResponse();
    output.headerBlock = response.Header() + "\n\n";
    response.ErrorPage("The request could not be completed.");
  }
  output.body.assign(response.Body());
  return output;
}

}  // namespace zelto
