// The program entry of the search server: reads the request, runs the dispatcher with the given
// command table, and assembles the output (header block, then body) that main writes to
// standard output with two raw writes.
#pragma once

#include <span>
#include <string>

#include "cgi/program_output.h"
#include "cgi/server_request.h"
#include "platform/cgi_environment.h"

namespace zelto {

// One whole request of ZeltoSrv. Never throws; every failure is a page, and a failure the page
// does not explain (an exception, an answer too large to hold) is written to the error log.
ProgramOutput RunServerRequest(cgienv::ByteSource& input, std::span<const ServerCommand> commands);

}  // namespace zelto
