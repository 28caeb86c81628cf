#include "publisher/publisher_entry.h"

#include "cgi/request_intake.h"
#include "cgi/response.h"
#include "publisher/publish_request.h"

namespace zelto {

ProgramOutput RunPublisherRequest(cgienv::ByteSource& input) {
  ProgramOutput output;
  CResponse response;
  try {
    CgiRequest request;
    int status = ReadCgiRequest(request, input, BodyForm::kCrLf);
    if (status != kIntakeRead) {
      response.ErrorPage(IntakeMessage(status));
    } else {
      CPublishRequest context;
      Dispatch(context, request.command, request.parameters, request.cookie, "ZeltoPub.exe",
               response);
      if (response.Used() == 0) response.AppendText(context.pageText);
    }
  } catch (...) {
    // A handler that throws (memory exhausted, for instance) still gets an ordinary page.
    response = CResponse();
    response.ErrorPage("The request could not be completed.");
  }
  output.headerBlock = response.Header() + "\n\n";
  output.body.assign(response.Body());
  return output;
}

}  // namespace zelto
