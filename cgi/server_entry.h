// The program entry of the search server: reads the request, runs the dispatcher with the given
// command table, and assembles the output (header block, then body) that main writes to
// standard output with two raw writes.
#pragma once

#include <span>
#include <string>

#include "cgi/server_request.h"
#include "platform/cgi_environment.h"

namespace zelto {

struct ProgramOutput {
  std::string headerBlock;  // the header lines and the closing blank line
  std::string body;         // the body bytes, exactly as many as the response holds
};

// One whole request of ZeltoSrv. Never throws; every failure is a page.
ProgramOutput RunServerRequest(cgienv::ByteSource& input, std::span<const ServerCommand> commands);

// Writes the header block, then the body, with raw writes. False if the output failed.
bool WriteProgramOutput(const ProgramOutput& output);

}  // namespace zelto
