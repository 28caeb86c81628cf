// The designer tool zelto-project: prints project (.zlt) and value-map files as JSON and builds
// them back from JSON.
//
//   zelto-project dump FILE [--with-secrets] [--project | --value-map]
//   zelto-project build JSON -o FILE
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace zelto {

// Runs one command; `args` excludes the program name. Returns the exit code: 0 done, 1 the file
// or JSON could not be used (the message names the file and field), 2 wrong usage.
int RunZeltoProject(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace zelto
