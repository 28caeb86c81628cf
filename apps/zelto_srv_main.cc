// ZeltoSrv, the search server: one CGI request per process, or, started on a listening socket,
// FastCGI requests one after another with its database connections kept between them.
#include "cgi/fastcgi_responder.h"
#include "cgi/server_entry.h"
#include "engine/request/kept_sessions.h"
#include "pages/server_commands.h"

int main(int, char** argv) {
  auto answer = [](zelto::cgienv::ByteSource& input) {
    return zelto::RunServerRequest(input, zelto::ServerCommands());
  };
  if (zelto::StartedForFastCgi()) {
    zelto::KeptSessions kept;
    return zelto::ServeFastCgi(argv, answer, kept);
  }
  zelto::cgienv::StandardInput input;
  zelto::WriteProgramOutput(answer(input));
  return 0;
}
