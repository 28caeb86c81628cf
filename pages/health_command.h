// The "Health" command, for load balancers: whether this server can answer searches now. With a
// "Project" it loads the project, connects to its data source and runs one statement that reads
// no row of the project's table; without one it checks the configuration and the directories
// only. Every step is bounded by the login time-out, so a database that does not answer costs
// the balancer at most that long.
//
// All steps held: the ordinary status, "Content-type: text/plain" and a one-line body beginning
// "OK: ". A step failed: "Status: 503 Service Unavailable" and a one-line body "FAILED: <step>:
// <why>", the step one of configuration, directories, project, connect or statement. The body
// never repeats what the request said.
#pragma once

#include <string>

namespace zelto {

class CResponse;
class CServerRequest;

// The handler for the command table. Never throws.
void HealthCommand(CServerRequest& request, CResponse& response);

// The statement the check runs on the project's table `quotedTable` (already quoted): it
// describes the table's columns and reads no row.
std::string HealthStatement(const std::string& quotedTable);

}  // namespace zelto
