// The program entry of the publisher: reads the request (body line ends stored as CR LF), runs
// the dispatcher, and assembles the output that main writes with two raw writes.
#pragma once

#include "cgi/program_output.h"
#include "platform/cgi_environment.h"

namespace zelto {

// One whole request of ZeltoPub. Never throws; every failure is a page.
ProgramOutput RunPublisherRequest(cgienv::ByteSource& input);

}  // namespace zelto
