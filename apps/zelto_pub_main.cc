// ZeltoPub, the publisher service: one CGI request per process.
#include "publisher/publisher_entry.h"

int main() {
  zelto::cgienv::StandardInput input;
  zelto::WriteProgramOutput(zelto::RunPublisherRequest(input));
  return 0;
}
