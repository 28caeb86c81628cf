// ZeltoPub, the publisher service: one CGI request per process, or, started on a listening socket,
// FastCGI requests one after another (nothing is kept between them).
#include "cgi/fastcgi_responder.h"
#include "publisher/publisher_entry.h"

int main(int, char** argv) {
  if (zelto::StartedForFastCgi()) {
    zelto::NothingKept kept;
    return zelto::ServeFastCgi(argv, zelto::RunPublisherRequest, kept);
  }
  zelto::cgienv::StandardInput input;
  zelto::WriteProgramOutput(zelto::RunPublisherRequest(input));
  return 0;
}
