// ZeltoSrv, the search server: one CGI request per process.
#include "cgi/server_entry.h"
#include "pages/server_commands.h"

int main() {
  zelto::cgienv::StandardInput input;
  zelto::WriteProgramOutput(zelto::RunServerRequest(input, zelto::ServerCommands()));
  return 0;
}
