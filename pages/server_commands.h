// The command table of ZeltoSrv: every command word the search server answers and its handler.
// The program, its request fuzzer and the benchmarks all dispatch through this one table.
#pragma once

#include <span>

#include "cgi/server_request.h"

namespace zelto {

// The search server's commands, in the order the dispatcher looks them up.
std::span<const ServerCommand> ServerCommands();

}  // namespace zelto
