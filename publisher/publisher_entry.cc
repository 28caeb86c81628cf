#include "publisher/publisher_entry.h"

#include <stdexcept>

#include "cgi/administrator_settings.h"
#include "cgi/request_intake.h"
#include "cgi/response.h"
#include "platform/cgi_environment.h"
#include "platform/diagnostics.h"
#include "platform/environment.h"
#include "publisher/publish_request.h"

namespace zelto {

ProgramOutput RunPublisherRequest(cgienv::ByteSource& input) {
  env::ClockReading clock;  // one reading of the clock for the whole request
  diag::BeginRequest();
  ProgramOutput output;
  CResponse response;
  std::string command, project;  // for the error log
  bool logged = false;
  try {
    // The limit is known before a byte of the body is read. A body beyond it is answered with the
    // word of an upload that could not be written.
    const AdministratorSettings settings = ReadAdministratorSettings();
    CgiRequest request;
    int status = ReadCgiRequest(request, input, BodyForm::kCrLf, settings.publisherBodyLimit);
    command = request.command;
    if (status == kIntakeTooLarge) {
      response.AppendText("ERROR1410");
    } else if (status != kIntakeRead) {
      response.ErrorPage(IntakeMessage(status));
    } else {
      CPublishRequest context;
      context.bodyCut = request.bodyCut;
      Dispatch(context, request.command, request.parameters, request.cookie, "ZeltoPub.exe",
               response);
      if (response.Used() == 0) response.AppendText(context.pageText);
      project = context.GetParam("projectname");
    }
    // A body that could not grow is not the answer: the error page goes out instead of a cut one.
    if (response.Cut()) throw std::length_error("the answer could not grow to hold the page");
  } catch (...) {
    // A handler that throws (memory exhausted, for instance) still gets an ordinary page; the
    // reason goes to the error log.
    cgienv::WriteErrorLog("ZeltoPub: the request could not be completed: " + FailureText());
    logged = true;
    response = CResponse();
    response.ErrorPage("The request could not be completed.");
  }
  output.headerBlock = response.Header() + "\n\n";
  output.body.assign(response.Body());
  // The error words ("ERROR1400" ... and "ERROR: n Encoding file") are the publisher's failures.
  if (!logged && output.body.rfind("ERROR", 0) == 0) {
    diag::NoteFailurePage(output.body.substr(0, output.body.find('\n')));
  }
  if (!logged && diag::FailureNoted()) {
    cgienv::WriteErrorLog(diag::FailureLine("ZeltoPub", command, project));
  }
  return output;
}

}  // namespace zelto
